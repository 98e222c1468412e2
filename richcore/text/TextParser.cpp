#include "richcore/text/TextParser.h"

#include "common/util/Utf.h"
#include "richcore/text/HtmlEntities.h"

#include <cstdint>

namespace {

// Above every code point: the value of a reference that has no UTF-8 form.
constexpr uint32_t kInvalid = 0x110000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isAlnum(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads a run of digits from pos; values past the code space saturate.
uint32_t readNumber(const std::string& text, size_t& pos, bool hex)
{
    uint32_t value = 0;
    for (; pos < text.size(); ++pos) {
        int digit = hex ? hexDigit(text[pos]) : (isDigit(text[pos]) ? text[pos] - '0' : -1);
        if (digit < 0)
            break;
        if (value < kInvalid)
            value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
        if (value > kInvalid)
            value = kInvalid;
    }
    return value;
}

// The UTF-8 form; empty for surrogates and values above U+10FFFF.
std::string utf8(uint32_t cp)
{
    if (cp >= kInvalid || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::string();
    return OHelper::WideToUtf8(std::wstring(1, static_cast<wchar_t>(cp)));
}

// The value of the reference after the "&" at pos - 1; pos moves past it.
uint32_t readReference(const std::string& text, size_t& pos)
{
    if (pos < text.size() && text[pos] == '#') {
        ++pos;
        bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
        if (hex)
            ++pos;
        return readNumber(text, pos, hex);
    }
    size_t begin = pos;
    while (pos < text.size() && isAlnum(text[pos]))
        ++pos;
    const auto& entities = htmlEntities();
    auto it = entities.find(text.substr(begin, pos - begin));
    return it == entities.end() ? 0 : it->second;
}

} // namespace

void TextParser::parse(const char* data, size_t length)
{
    m_text.clear();
    const char* end = data + length;
    const char* bracket = data;
    while (bracket < end && *bracket != '<' && *bracket != '>')
        ++bracket;
    if (bracket == end) {
        m_text.assign(data, length);
        decodeEntities(m_text);
    } else if (*bracket == '<') {
        HtmlParser::parse(data, length);
    } else {
        HtmlParser::parse(bracket + 1, static_cast<size_t>(end - bracket - 1));
    }
    leftTrim(m_text);
}

void TextParser::decodeEntities(std::string& text)
{
    size_t pos = text.find('&');
    if (pos == std::string::npos)
        return;
    // Built anew in one pass: replacing in place moves the rest at every reference.
    std::string out(text, 0, pos);
    out.reserve(text.size());
    while (pos != std::string::npos) {
        size_t end = pos + 1;
        uint32_t value = readReference(text, end);
        if (end < text.size() && text[end] == ';')
            ++end;
        if (value == 0)
            out.append(text, pos, end - pos);
        else if (value == '<')
            out += "&lt;";
        else if (value == '>')
            out += "&gt;";
        else
            out += utf8(value);
        pos = text.find('&', end);
        out.append(text, end, (pos == std::string::npos ? text.size() : pos) - end);
    }
    text.swap(out);
}
