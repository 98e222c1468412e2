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

// The value of the key that ends at `keyEnd`, to be masked: [start, stop).
// False when there is none; `next` is then where to go on.
bool secretValue(const std::string& text, size_t keyEnd, const std::string& quote, size_t& start,
                 size_t& stop, size_t& next)
{
    next = keyEnd;
    if (!quote.empty()) {
        size_t pos = skipBlanks(text, keyEnd + quote.size());
        if (pos >= text.size() || text[pos] != ':')
            return false;
        pos = skipBlanks(text, pos + 1);
        if (text.compare(pos, quote.size(), quote) == 0) {
            start = pos + quote.size();
            stop = stringEnd(text, start, quote);
            return true;
        }
        if (pos < text.size() && (text[pos] == '{' || text[pos] == '[')) {
            next = pos; // members of a nested object are looked at one by one
            return false;
        }
        start = pos;
        stop = scalarEnd(text, pos, ",}] \t\r\n\\");
        return true;
    }
    if (keyEnd >= text.size() || text[keyEnd] != '=')
        return false;
    start = keyEnd + 1;
    stop = scalarEnd(text, start, "&;# \t\r\n\"");
    return true;
}

} // namespace

// One pass over the text; the masked copy is built as it goes, so that a text
// with many secrets costs no more than one with few.
std::string MaskSecrets(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t copied = 0; // the text before this is in out, masked
    // The character `back` places before pos, as masked so far.
    auto masked = [&](size_t pos, size_t back) {
        return pos - back >= copied ? text[pos - back] : out[out.size() - (copied - (pos - back))];
    };
    size_t pos = 0;
    while (pos < text.size()) {
        if (!isKeyChar(text[pos])) {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && isKeyChar(text[end]))
            ++end;
        if (!isSecretKey(text.substr(pos, end - pos))) {
            pos = end;
            continue;
        }
        std::string quote;
        if (pos > 0 && masked(pos, 1) == '"')
            quote = pos > 1 && masked(pos, 2) == '\\' ? "\\\"" : "\"";
        if (!quote.empty() && text.compare(end, quote.size(), quote) != 0)
            quote.clear();
        size_t start = 0;
        size_t stop = 0;
        size_t next = end;
        if (secretValue(text, end, quote, start, stop, next)) {
            out.append(text, copied, start - copied);
            out += kMask;
            copied = stop;
            next = stop;
        }
        pos = next > end ? next : end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}
