/*
 * Parses a URL once, in the constructor, and answers every later question from the result.
 * http_parser records each component as an offset and a length into m_text, so has() tests a bit
 * in field_set and component() cuts out the piece on first use. The named getters are thin calls
 * to these two with a fallback for an absent part. A rejected text leaves field_set empty, so its
 * getters give the fallbacks: "http", "", "/" and port 0.
 */
#include "http/url/url_impl.h"

#include <cstring>

namespace kqwf {
namespace http {

UrlImpl::UrlImpl(const char* text, size_t length, int connect)
    : m_text(text ? std::string(text, length) : std::string())
{
    http_parser_url_init(&m_parsed);
    m_parseResult = http_parser_parse_url(m_text.data(), m_text.size(), connect != 0, &m_parsed);
    if (m_parseResult != 0) {
        // A rejected text keeps no components.
        http_parser_url_init(&m_parsed);
    }
}

const char* UrlImpl::text() const
{
    return m_text.c_str();
}

const char* UrlImpl::target() const
{
    if (m_target.empty()) {
        m_target = path();
        if (*query()) {
            m_target += '?';
            m_target += query();
        }
        if (*fragment()) {
            m_target += '#';
            m_target += fragment();
        }
    }
    return m_target.c_str();
}

bool UrlImpl::valid() const
{
    return m_parseResult == 0;
}

bool UrlImpl::has(int field) const
{
    return (m_parsed.field_set & (1 << field)) != 0;
}

bool UrlImpl::has_schema() const
{
    return has(UF_SCHEMA);
}
bool UrlImpl::has_host() const
{
    return has(UF_HOST);
}
bool UrlImpl::has_port() const
{
    return has(UF_PORT);
}
bool UrlImpl::has_path() const
{
    return has(UF_PATH);
}
bool UrlImpl::has_query() const
{
    return has(UF_QUERY);
}
bool UrlImpl::has_fragment() const
{
    return has(UF_FRAGMENT);
}

const char* UrlImpl::component(int field, const char* fallback) const
{
    if (!has(field)) {
        return fallback;
    }
    // The parser's pieces have no terminating zero, so each is copied to its own string. Map nodes
    // do not move, so pointers handed out earlier stay valid while other components are added.
    auto it = m_components.find(field);
    if (it == m_components.end()) {
        const auto& data = m_parsed.field_data[field];
        it = m_components.emplace(field, m_text.substr(data.off, data.len)).first;
    }
    return it->second.c_str();
}

const char* UrlImpl::schema() const
{
    return component(UF_SCHEMA, "http");
}
const char* UrlImpl::host() const
{
    return component(UF_HOST, "");
}
const char* UrlImpl::path() const
{
    return component(UF_PATH, "/");
}
const char* UrlImpl::query() const
{
    return component(UF_QUERY, "");
}
const char* UrlImpl::fragment() const
{
    return component(UF_FRAGMENT, "");
}

int UrlImpl::port() const
{
    if (has_port()) {
        return m_parsed.port;
    }
    if (!has_schema()) {
        return 0;
    }
    return std::strcmp(schema(), "http") == 0 ? 80 : 443;
}

SharedPtr<Url> create_url(const char* text, size_t length, int connect)
{
    return SharedPtr<Url>(new UrlImpl(text, length, connect));
}

} // namespace http
} // namespace kqwf
