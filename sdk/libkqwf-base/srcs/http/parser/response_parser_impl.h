/*
 * Adds the status getters to the shared parser; they give 0 and "" before a status line and after
 * an interim answer.
 */
#pragma once

#include "http/parser/parser_impl.h"

namespace kqwf {
namespace http {

class ResponseParserImpl : public ParserImpl<ParseResponseResult> {
public:
    explicit ResponseParserImpl(std::size_t max_body);

    int status_code() const override { return m_statusCode; }
    const char* status_text() const override { return m_statusText.c_str(); }
};

} // namespace http
} // namespace kqwf
