/*
 * Declares the Url implementation that keeps the text, the parser's table of offsets into it and
 * the strings cut from it on demand. The returned char pointers point into these members, so they
 * are valid only as long as the object lives.
 */
#pragma once

#include "http/url/url.h"

#include <http_parser.h>

#include <map>
#include <string>

namespace kqwf {
namespace http {

class UrlImpl : public SharedObjectT<Url, std_deleter<Url>> {
public:
    UrlImpl(const char* text, size_t length, int connect);

    const char* text() const override;
    const char* target() const override;
    bool valid() const override;
    bool has_schema() const override;
    bool has_host() const override;
    bool has_port() const override;
    bool has_path() const override;
    bool has_query() const override;
    bool has_fragment() const override;
    const char* schema() const override;
    const char* host() const override;
    int port() const override;
    const char* path() const override;
    const char* query() const override;
    const char* fragment() const override;

private:
    bool has(int field) const;
    const char* component(int field, const char* fallback) const;

    // Built by the first target() call; mutable because that getter is const.
    mutable std::string m_target;
    std::string m_text;
    int m_parseResult;
    http_parser_url m_parsed;
    // Keyed by the parser's UF_ field number; filled by component() on first use, so parts nobody
    // asks for cost no copy.
    mutable std::map<int, std::string> m_components;
};

} // namespace http
} // namespace kqwf
