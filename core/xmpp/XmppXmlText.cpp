#include "core/xmpp/XmppXmlText.h"

size_t XmppXml_ForbiddenLength(const char* s, size_t len)
{
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x20)
        return (c == '\t' || c == '\n' || c == '\r') ? 0 : 1;
    if (len < 3)
        return 0;
    unsigned char c1 = static_cast<unsigned char>(s[1]);
    unsigned char c2 = static_cast<unsigned char>(s[2]);
    if (c == 0xEF && c1 == 0xBF && (c2 == 0xBE || c2 == 0xBF))
        return 3;
    if (c == 0xED && c1 >= 0xA0 && c1 <= 0xBF && (c2 & 0xC0) == 0x80)
        return 3;
    return 0;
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
    default:
        return nullptr;
    }
}
