/*
 * Feeds message bytes to http-parser and gathers what its callbacks report into one object that is
 * both the Parser and the result R. The engine's data pointer leads the static callbacks back to
 * that object through self(). Header pieces gather in m_pendingName and m_pendingValue and move to
 * m_headers when the next name starts or the head ends. At the end of the message the body is
 * decoded in place, then m_complete is set and the engine paused, after which parse takes in
 * nothing more.
 */
#pragma once

#include "http/parser/parser.h"

#include <http_parser.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kqwf {
namespace http {

// The parser over http-parser for one result interface R.
template <class R> class ParserImpl : public SharedObjectT<Parser, std_deleter<Parser>>, public R {
public:
    ParserImpl(int kind, std::size_t max_body);

    ParseResult* result() override { return this; }
    int parse(const char* data, std::size_t length) override;
    int complete() const override { return m_complete; }
    int error() const override;
    const char* error_name() const override;
    bool headers_complete() const override { return m_headersComplete; }

    bool is_request() const override { return m_kind == 0; }
    bool is_response() const override { return m_kind == 1; }
    bool has_header(const char* name) const override;
    const char* header(const char* name) const override;
    bool header_repeated(const char* name) const override;
    Url* url() const override { return m_url.get(); }
    // Stops at the first zero byte when read as a C string, so binary bodies need body_size() as
    // well.
    const char* body() const override { return m_body.c_str(); }
    std::size_t body_size() const override { return m_body.size(); }
    bool body_is_final() const override;
    int http_major() const override { return m_engine.http_major; }
    int http_minor() const override { return m_engine.http_minor; }
    bool keep_alive() const override;

protected:
    const std::string* find_header(const char* name) const;
    // As find_header, for a name already in lower case.
    const std::string* find_lowered(const std::string& name) const;

    http_parser_settings m_callbacks;
    // Its data member holds this object's address, so the parser must stay where it was built
    // while the engine runs.
    http_parser m_engine;
    int m_kind;
    // The smaller of max_body and kMaxBodySize. on_body compares a piece with m_maxBody -
    // m_body.size(), an unsigned difference, so m_body must not grow past it.
    std::size_t m_maxBody;
    int m_statusCode = 0;
    std::string m_statusText;
    SharedPtr<Url> m_url;
    // Kept whole because m_url is built again from it at each piece.
    std::string m_urlText;
    bool m_lastWasValue = false;                            // the last header piece was a value
    std::unordered_map<std::string, std::string> m_headers; // by lower-case name
    std::unordered_set<std::string> m_repeated;             // lower-case names that came again
    std::string m_pendingName;
    std::string m_pendingValue;
    std::string m_body;
    int m_complete = 0;
    bool m_headersComplete = false;
    bool m_interim = false; // the message is a 1xx answer that a final one follows

private:
    static ParserImpl* self(http_parser* engine);
    static int on_message_begin(http_parser* engine);
    static int on_url(http_parser* engine, const char* at, std::size_t length);
    static int on_status(http_parser* engine, const char* at, std::size_t length);
    static int on_header_field(http_parser* engine, const char* at, std::size_t length);
    static int on_header_value(http_parser* engine, const char* at, std::size_t length);
    static int on_headers_complete(http_parser* engine);
    static int on_body(http_parser* engine, const char* at, std::size_t length);
    static int on_message_complete(http_parser* engine);
    static int on_chunk_header(http_parser* engine);
    static int on_chunk_complete(http_parser* engine);
    // Marks a name already in m_headers as repeated before overwriting its value, so the last
    // value wins.
    void store_pending_header();
    void begin_message();
    bool decode_content();
};

} // namespace http
} // namespace kqwf
