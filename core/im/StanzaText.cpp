/*
 * Converts between the text of stanzas and the values of the IM records. Number writers share one
 * stream template, and number readers pass on to TextNumber. Markup is handled in one of two ways,
 * by entities in XmlEscape or by CDATA sections in WrapCData.
 */
#include "core/im/StanzaText.h"

#include "core/base/TextNumber.h"
#include "core/xmpp/XmppXmlText.h"

#include <sstream>

namespace {

const char kCDataOpen[] = "<![CDATA[";
const char kCDataClose[] = "]]>";

// Meant for 32 and 64-bit integers; a stream would print an 8-bit type as a character.
template <typename T> std::string writeNumber(T value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

std::string XmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the input, so the '&' of an entity just written is not escaped again: "a&b"
    // becomes "a&amp;b".
    for (char c : text) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool NeedsCData(const std::string& text)
{
    for (char c : text) {
        if (c == '\0')
            return false;
        if (c == '<' || c == '>' || c == '&' || c == '"' || c == '\'')
            return true;
    }
    return false;
}

std::string ToXmlText(const std::string& text)
{
    return NeedsCData(text) ? WrapCData(text) : text;
}

std::string WrapCData(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    // The test comes last so that empty text still gives one empty section. For other text each
    // piece must be longer than zero, as pos moves on by n alone.
    do {
        size_t n = XmppXml_CDataPiece(text.data() + pos, text.size() - pos);
        out += kCDataOpen;
        out.append(text, pos, n);
        out += kCDataClose;
        pos += n;
    } while (pos < text.size());
    return out;
}

std::string Int64ToString(int64_t value)
{
    return writeNumber(value);
}

std::string UInt64ToString(uint64_t value)
{
    return writeNumber(value);
}

uint64_t StringToUInt64(const std::string& text)
{
    return TextNumber::ToUInt64(text);
}

int64_t StringToInt64(const std::string& text)
{
    return TextNumber::ToInt64(text);
}

std::string FirstToken(const std::string& text)
{
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word;
}

std::string BoolToText(bool flag)
{
    return flag ? "true" : "false";
}

// Case and spaces matter: "True", "1" and " true" all give false.
bool TextIsTrue(const char* text)
{
    return text && std::string(text) == "true";
}

bool TextIsTrue(const std::string& text)
{
    return text == "true";
}

std::string Int2Str(int32_t value)
{
    return writeNumber(value);
}

std::string IntToString(uint32_t value)
{
    return writeNumber(value);
}

int32_t Str2Int(const std::string& text)
{
    return TextNumber::ToInt32(text);
}

uint32_t Str2UInt(const std::string& text)
{
    return TextNumber::ToUInt32(text);
}
