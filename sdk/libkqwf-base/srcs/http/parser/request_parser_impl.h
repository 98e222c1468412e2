#pragma once

#include "http/parser/parser_impl.h"

namespace kqwf {
namespace http {

class RequestParserImpl : public ParserImpl<ParseRequestResult> {
public:
    explicit RequestParserImpl(std::size_t max_body);

    const char* method() const override;
    bool upgrade() const override;
    bool accepts_gzip() const override;
    bool connection_keep_alive() const override;
    const char* client_ip() const override;

    // Whether "X-Real-IP" / "X-Forwarded-For" may name the client: only for
    // an endpoint that sits behind a proxy it trusts. Off by default.
    void set_trust_forwarded(bool trust) { m_trustForwarded = trust; }

private:
    bool m_trustForwarded = false;
};

} // namespace http
} // namespace kqwf
