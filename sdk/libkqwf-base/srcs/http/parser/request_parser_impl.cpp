/*
 * Answers the request questions from what the base parser has gathered: the method and upgrade
 * flag come from the engine, the rest from stored headers.
 */
#include "http/parser/request_parser_impl.h"

#include <algorithm>
#include <cctype>

namespace kqwf {
namespace http {
namespace {

// The word must be given in lower case, as the value alone is lowered: "GZIP, br" matches "gzip".
// A null value, meaning an absent header, gives false.
bool contains_lower(const std::string* value, const char* word)
{
    if (!value) {
        return false;
    }
    std::string lower(*value);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

} // namespace

RequestParserImpl::RequestParserImpl(std::size_t max_body) : ParserImpl(0, max_body) {}

const char* RequestParserImpl::method() const
{
    return http_method_str(static_cast<http_method>(m_engine.method));
}

bool RequestParserImpl::upgrade() const
{
    return m_engine.upgrade != 0;
}

bool RequestParserImpl::accepts_gzip() const
{
    return contains_lower(find_header("Accept-Encoding"), "gzip");
}

bool RequestParserImpl::connection_keep_alive() const
{
    return contains_lower(find_header("Connection"), "keep-alive");
}

const char* RequestParserImpl::client_ip() const
{
    if (!m_trustForwarded) {
        return "";
    }
    // X-Real-IP wins wherever it stands in the message; an empty value falls through to
    // X-Forwarded-For, whose text is returned whole, list included.
    for (const char* name : {"X-Real-IP", "X-Forwarded-For"}) {
        const std::string* value = find_header(name);
        if (value && !value->empty()) {
            return value->c_str();
        }
    }
    return "";
}

} // namespace http
} // namespace kqwf
