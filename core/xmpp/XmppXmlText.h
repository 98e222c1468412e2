#pragma once

// XML 1.0 text rules used by the stanza tree and its serialiser.

#include <cstddef>

// Byte length of the character at s (1 for a byte that starts no well-formed
// UTF-8 sequence); *allowed is false for such a byte and for the characters
// XML 1.0 forbids (control characters other than tab, line feed and carriage
// return; U+FFFE, U+FFFF; UTF-16 surrogates).
size_t XmppXml_NextChar(const char* s, size_t len, bool* allowed);

// Copies the len bytes at s to out without the characters XmppXml_NextChar
// does not allow; returns the bytes written (at most len). out may be s.
size_t XmppXml_CopyAllowed(char* out, const char* s, size_t len);

// Entity or character reference for a character of an attribute value that
// needs one (markup, quotes, tab, line feed, carriage return), else none.
const char* XmppXml_AttrEntity(char c);

// Entity or character reference for a character of text that needs one
// ('&', '<', '>' and carriage return, which a parser would turn into a line
// feed), else none.
const char* XmppXml_TextEntity(char c);

// Length of the text that the next CDATA section over s can hold: up to and
// including the "]]" of the first "]]>", or all len bytes when there is none.
size_t XmppXml_CDataPiece(const char* s, size_t len);
