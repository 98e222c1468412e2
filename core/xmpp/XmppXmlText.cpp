#include "core/xmpp/XmppXmlText.h"

#include <cstdint>
#include <cstring>

namespace {

// Length of the UTF-8 sequence a lead byte starts, its payload bits and the
// smallest code point it may carry; 0 for a byte that starts none.
size_t sequenceLength(unsigned char c, unsigned* bits, unsigned* least)
{
    if (c >= 0xC2 && c <= 0xDF) {
        *bits = c & 0x1Fu;
        *least = 0x80;
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        *bits = c & 0x0Fu;
        *least = 0x800;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        *bits = c & 0x07u;
        *least = 0x10000;
        return 4;
    }
    return 0;
}

bool printableAscii(const char* s)
{
    const uint64_t kHigh = 0x8080808080808080ull;
    uint64_t v;
    std::memcpy(&v, s, sizeof v);
    // A byte below 0x20 borrows into its high bit when 0x20 is taken off it.
    return ((v | (v - 0x2020202020202020ull)) & kHigh) == 0;
}

} // namespace

size_t XmppXml_NextChar(const char* s, size_t len, bool* allowed)
{
    unsigned char c = static_cast<unsigned char>(s[0]);
    *allowed = false;
    if (c < 0x80) {
        *allowed = c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
        return 1;
    }
    unsigned cp = 0, least = 0;
    size_t n = sequenceLength(c, &cp, &least);
    if (n == 0 || n > len)
        return 1;
    for (size_t i = 1; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF)
        return 1;
    *allowed = !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
    return n;
}

size_t XmppXml_CopyAllowed(char* out, const char* s, size_t len)
{
    size_t written = 0;
    size_t runStart = 0;
    for (size_t i = 0; i < len;) {
        // Printable ASCII, the bulk of most texts, needs no decoding: eight
        // bytes at a time while none is below 0x20 or above 0x7F.
        if (len - i >= 8 && printableAscii(s + i)) {
            i += 8;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        bool allowed = true;
        size_t n = XmppXml_NextChar(s + i, len - i, &allowed);
        if (!allowed) {
            std::memmove(out + written, s + runStart, i - runStart);
            written += i - runStart;
            runStart = i + n;
        }
        i += n;
    }
    std::memmove(out + written, s + runStart, len - runStart);
    return written + len - runStart;
}

const char* XmppXml_AttrEntity(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    // A receiving parser turns these into blanks unless they are references.
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

const char* XmppXml_TextEntity(char c)
{
    // In text, quotes, tabs and line feeds stay as they are.
    return c == '&' || c == '<' || c == '>' || c == '\r' ? XmppXml_AttrEntity(c) : nullptr;
}

size_t XmppXml_CDataPiece(const char* s, size_t len)
{
    for (size_t i = 0; i + 2 < len; ++i)
        if (s[i] == ']' && s[i + 1] == ']' && s[i + 2] == '>')
            return i + 2;
    return len;
}
