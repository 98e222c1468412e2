#pragma once

// XML 1.0 text rules used by the serialiser.

#include <cstddef>

// Bytes of a character XML 1.0 forbids at s (control characters other than
// tab, line feed and carriage return; U+FFFE, U+FFFF; UTF-16 surrogates), else 0.
size_t XmppXml_ForbiddenLength(const char* s, size_t len);

// Entity for a character of an attribute value that needs one, else none.
const char* XmppXml_AttrEntity(char c);
