#include "core/base/SecretMask.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// A key is secret when it ends with one of these, in any letter case.
const char* const kSecretKeys[] = {"passwd", "password", "pwd", "validcode", "smscode", "token", "secret"};
const char kMask[] = "***";

bool isKeyChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool isSecretKey(const std::string& key)
{
    for (const char* secret : kSecretKeys) {
        const size_t n = std::strlen(secret);
        if (key.size() >= n && strncasecmp(key.c_str() + key.size() - n, secret, n) == 0)
            return true;
    }
    return false;
}

size_t skipBlanks(const std::string& text, size_t pos)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    return pos;
}

// End of a JSON string value whose opening quote `quote` ("\"" or "\\\"") ends at `pos`.
size_t stringEnd(const std::string& text, size_t pos, const std::string& quote)
{
    while (pos < text.size()) {
        if (text.compare(pos, quote.size(), quote) == 0)
            return pos;
        pos += text[pos] == '\\' ? 2 : 1;
    }
    return text.size();
}

// End of an unquoted JSON scalar or a key=value value.
size_t scalarEnd(const std::string& text, size_t pos, const char* stops)
{
    while (pos < text.size() && !std::strchr(stops, text[pos]))
        ++pos;
    return pos;
}

// Masks the value of the key that ends at `keyEnd`; returns where to go on.
size_t maskValue(std::string& text, size_t keyEnd, const std::string& quote)
{
    size_t pos = keyEnd;
    if (!quote.empty()) {
        pos = skipBlanks(text, pos + quote.size());
        if (pos >= text.size() || text[pos] != ':')
            return keyEnd;
        pos = skipBlanks(text, pos + 1);
        if (text.compare(pos, quote.size(), quote) == 0) {
            const size_t start = pos + quote.size();
            const size_t end = stringEnd(text, start, quote);
            text.replace(start, end - start, kMask);
            return start + sizeof kMask - 1;
        }
        if (pos < text.size() && (text[pos] == '{' || text[pos] == '['))
            return pos; // members of a nested object are looked at one by one
        const size_t end = scalarEnd(text, pos, ",}] \t\r\n\\");
        text.replace(pos, end - pos, kMask);
        return pos + sizeof kMask - 1;
    }
    if (pos >= text.size() || text[pos] != '=')
        return keyEnd;
    const size_t end = scalarEnd(text, pos + 1, "&;# \t\r\n\"");
    text.replace(pos + 1, end - pos - 1, kMask);
    return pos + sizeof kMask;
}

} // namespace

std::string MaskSecrets(const std::string& text)
{
    std::string out = text;
    size_t pos = 0;
    while (pos < out.size()) {
        if (!isKeyChar(out[pos])) {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < out.size() && isKeyChar(out[end]))
            ++end;
        if (!isSecretKey(out.substr(pos, end - pos))) {
            pos = end;
            continue;
        }
        std::string quote;
        if (pos > 0 && out[pos - 1] == '"')
            quote = pos > 1 && out[pos - 2] == '\\' ? "\\\"" : "\"";
        if (!quote.empty() && out.compare(end, quote.size(), quote) != 0)
            quote.clear();
        pos = maskValue(out, end, quote);
        if (pos <= end)
            pos = end;
    }
    return out;
}
