#include "base/json/json_limits.h"

#include <json/reader.h>

#include <memory>
#include <string>

namespace kqwf {

namespace {

// Past the closing quote of a string whose opening quote came before p.
const char* skip_string(const char* p, const char* end)
{
    while (p < end) {
        const char c = *p++;
        if (c == '\\' && p < end) {
            ++p;
        } else if (c == '"') {
            break;
        }
    }
    return p;
}

// Past a comment whose "/" came before p; a lone "/" is left to the reader.
// As the reader does, a "//" comment ends at a line feed or a carriage return.
const char* skip_comment(const char* p, const char* end)
{
    if (p >= end) {
        return p;
    }
    if (*p == '/') {
        while (++p < end) {
            if (*p == '\n' || *p == '\r') {
                return p + 1;
            }
        }
        return end;
    }
    if (*p != '*') {
        return p;
    }
    for (++p; p + 1 < end; ++p) {
        if (p[0] == '*' && p[1] == '/') {
            return p + 2;
        }
    }
    return end;
}

} // namespace

bool json_within_limits(const char* p, const char* end, const JsonLimits& limits)
{
    std::size_t depth = 0;
    std::size_t values = 1;
    while (p < end) {
        switch (*p++) {
        case '"':
            p = skip_string(p, end);
            break;
        case '/':
            p = skip_comment(p, end);
            break;
        case '[':
        case '{':
            if (++depth > limits.depth || ++values > limits.values) {
                return false;
            }
            break;
        case ',':
        case ':':
            if (++values > limits.values) {
                return false;
            }
            break;
        case ']':
        case '}':
            depth -= depth > 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    return true;
}

bool parse_json(const char* begin, const char* end, Json::Value& out, const JsonLimits& limits)
{
    if (!begin || begin > end || !json_within_limits(begin, end, limits)) {
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The reader throws where it meets its own limits; a refusal all the same.
    try {
        return reader->parse(begin, end, &out, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace kqwf
