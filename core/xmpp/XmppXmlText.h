#pragma once

// XML 1.0 text rules used by the serialiser.

#include <cstddef>

// Byte length of the character at s (1 for a byte that starts no well-formed
// UTF-8 sequence); *allowed is false for such a byte and for the characters
// XML 1.0 forbids (control characters other than tab, line feed and carriage
// return; U+FFFE, U+FFFF; UTF-16 surrogates).
size_t XmppXml_NextChar(const char* s, size_t len, bool* allowed);

// Entity or character reference for a character of an attribute value that
// needs one (markup, quotes, tab, line feed, carriage return), else none.
const char* XmppXml_AttrEntity(char c);
