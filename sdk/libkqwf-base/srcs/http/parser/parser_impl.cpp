#include "http/parser/parser_impl.h"

#include "base/gzip/gzip.h"
#include "base/log/logger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kqwf {
namespace http {
namespace {

// Bytes of a malformed message that go into the error log line.
const std::size_t kLoggedBytes = 512;
static_assert(kMaxBodySize == kGzipMaxOutput, "received and inflated bodies share one cap");

// Header names are ASCII tokens: lowered without the locale's help.
char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void append_lower(std::string& out, const char* at, std::size_t length)
{
    const std::size_t from = out.size();
    out.append(at, length);
    std::transform(out.begin() + from, out.end(), out.begin() + from, lower_ascii);
}

} // namespace

template <class R>
ParserImpl<R>::ParserImpl(int kind, std::size_t max_body)
    : m_kind(kind), m_maxBody(std::min(max_body, kMaxBodySize))
{
    http_parser_settings_init(&m_callbacks);
    m_callbacks.on_message_begin = &on_message_begin;
    m_callbacks.on_url = &on_url;
    m_callbacks.on_status = &on_status;
    m_callbacks.on_header_field = &on_header_field;
    m_callbacks.on_header_value = &on_header_value;
    m_callbacks.on_headers_complete = &on_headers_complete;
    m_callbacks.on_body = &on_body;
    m_callbacks.on_message_complete = &on_message_complete;
    m_callbacks.on_chunk_header = &on_chunk_header;
    m_callbacks.on_chunk_complete = &on_chunk_complete;
    http_parser_init(&m_engine, kind == 0 ? HTTP_REQUEST : HTTP_RESPONSE);
    m_engine.data = this;
    m_headers.rehash(8);
}

template <class R> int ParserImpl<R>::parse(const char* data, std::size_t length)
{
    // The engine pauses at the end of the first message: what follows is left.
    if (m_complete) {
        return 0;
    }
    std::size_t consumed = http_parser_execute(&m_engine, &m_callbacks, data, length);
    http_errno code = HTTP_PARSER_ERRNO(&m_engine);
    // A callback that failed at the last byte still consumed all of them.
    if ((consumed == length && code == HPE_OK) || (m_complete && code == HPE_PAUSED)) {
        return 0;
    }
    int shown = static_cast<int>(length < kLoggedBytes ? length : kLoggedBytes);
    log::get_logger("http")->log(log::LV_ERROR, "Error: %s (%s)\n %.*s \n", http_errno_description(code),
                                 http_errno_name(code), shown, data);
    return -1;
}

template <class R> int ParserImpl<R>::error() const
{
    const http_errno code = HTTP_PARSER_ERRNO(&m_engine);
    return m_complete && code == HPE_PAUSED ? 0 : static_cast<int>(code);
}

template <class R> const char* ParserImpl<R>::error_name() const
{
    return http_errno_name(static_cast<http_errno>(error()));
}

template <class R> const std::string* ParserImpl<R>::find_header(const char* name) const
{
    if (!name) {
        return nullptr;
    }
    std::string key;
    append_lower(key, name, std::strlen(name));
    return find_lowered(key);
}

template <class R> const std::string* ParserImpl<R>::find_lowered(const std::string& name) const
{
    auto it = m_headers.find(name);
    return it == m_headers.end() ? nullptr : &it->second;
}

template <class R> bool ParserImpl<R>::has_header(const char* name) const
{
    return find_header(name) != nullptr;
}

template <class R> const char* ParserImpl<R>::header(const char* name) const
{
    const std::string* value = find_header(name);
    return value ? value->c_str() : "";
}

template <class R> bool ParserImpl<R>::header_repeated(const char* name) const
{
    if (!name) {
        return false;
    }
    std::string key;
    append_lower(key, name, std::strlen(name));
    return m_repeated.count(key) != 0;
}

template <class R> bool ParserImpl<R>::body_is_final() const
{
    return http_body_is_final(&m_engine) != 0;
}

template <class R> bool ParserImpl<R>::keep_alive() const
{
    return http_should_keep_alive(&m_engine) != 0;
}

template <class R> ParserImpl<R>* ParserImpl<R>::self(http_parser* engine)
{
    return static_cast<ParserImpl*>(engine->data);
}

// Nothing of an earlier message (an interim answer) carries over.
template <class R> void ParserImpl<R>::begin_message()
{
    m_statusCode = 0;
    m_statusText.clear();
    m_url = SharedPtr<Url>();
    m_urlText.clear();
    m_lastWasValue = false;
    m_pendingName.clear();
    m_pendingValue.clear();
    m_headers.clear();
    m_repeated.clear();
    m_body.clear();
    m_complete = 0;
    m_headersComplete = false;
    m_interim = false;
}

template <class R> int ParserImpl<R>::on_message_begin(http_parser* engine)
{
    self(engine)->begin_message();
    return 0;
}

template <class R> int ParserImpl<R>::on_url(http_parser* engine, const char* at, std::size_t length)
{
    ParserImpl* p = self(engine);
    // A target split over two reads arrives in pieces: parse the whole of it.
    p->m_urlText.append(at, length);
    p->m_url = create_url(p->m_urlText.data(), p->m_urlText.size(), p->m_kind != 0);
    return 0;
}

template <class R> int ParserImpl<R>::on_status(http_parser* engine, const char* at, std::size_t length)
{
    ParserImpl* p = self(engine);
    p->m_statusCode = static_cast<int>(engine->status_code);
    p->m_statusText.append(at, length);
    return 0;
}

template <class R> void ParserImpl<R>::store_pending_header()
{
    if (m_headers.count(m_pendingName) != 0) {
        m_repeated.insert(m_pendingName);
    }
    m_headers.insert_or_assign(std::move(m_pendingName), std::move(m_pendingValue));
    m_pendingName.clear();
    m_pendingValue.clear();
}

// Pieces of one name or one value (a header line split over two reads) are
// joined; a name piece after a value starts the next header.
template <class R> int ParserImpl<R>::on_header_field(http_parser* engine, const char* at, std::size_t length)
{
    ParserImpl* p = self(engine);
    if (p->m_lastWasValue) {
        p->store_pending_header();
        p->m_lastWasValue = false;
    }
    append_lower(p->m_pendingName, at, length);
    return 0;
}

template <class R> int ParserImpl<R>::on_header_value(http_parser* engine, const char* at, std::size_t length)
{
    ParserImpl* p = self(engine);
    p->m_pendingValue.append(at, length);
    p->m_lastWasValue = true;
    return 0;
}

template <class R> int ParserImpl<R>::on_headers_complete(http_parser* engine)
{
    ParserImpl* p = self(engine);
    if (!p->m_pendingName.empty()) {
        p->store_pending_header();
    }
    p->m_lastWasValue = false;
    // 1xx answers other than a protocol switch come before the real one.
    const unsigned status = engine->status_code;
    p->m_interim = p->m_kind == 1 && status >= 100 && status < 200 && status != 101;
    p->m_headersComplete = !p->m_interim;
    return 0;
}

template <class R> int ParserImpl<R>::on_body(http_parser* engine, const char* at, std::size_t length)
{
    ParserImpl* p = self(engine);
    std::string& body = p->m_body;
    // Bodies are held in memory: past the cap of inflated ones the message fails.
    if (length > p->m_maxBody - body.size()) {
        log::get_logger("http")->log(log::LV_ERROR, "http body larger than %zu bytes refused", p->m_maxBody);
        return 1;
    }
    body.append(at, length);
    return 0;
}

template <class R> int ParserImpl<R>::on_message_complete(http_parser* engine)
{
    ParserImpl* p = self(engine);
    // An interim answer leaves nothing behind: the result waits for the final one.
    if (p->m_interim) {
        p->begin_message();
        return 0;
    }
    // A body that cannot be decoded fails the message instead of completing it.
    if (!p->decode_content()) {
        return 1;
    }
    p->m_complete = 1;
    http_parser_pause(engine, 1);
    return 0;
}

template <class R> int ParserImpl<R>::on_chunk_header(http_parser*)
{
    std::printf("%s\n", "on_chunk_header");
    return 0;
}

template <class R> int ParserImpl<R>::on_chunk_complete(http_parser*)
{
    std::printf("%s\n", "on_chunk_complete");
    return 0;
}

template <class R> bool ParserImpl<R>::decode_content()
{
    static const std::string kContentEncoding = "content-encoding";
    const std::string* coding = find_lowered(kContentEncoding);
    if (m_body.empty() || !coding) {
        return true;
    }
    if (coding->find("deflate") != std::string::npos) {
        std::printf("we does not support this old zip method");
        return true;
    }
    if (coding->find("gzip") == std::string::npos) {
        return true;
    }
    char* output = nullptr;
    std::size_t output_length = 0;
    // The inflated size is capped as the received one, so a small body cannot
    // exhaust memory; a cut or damaged body is never handed on in part.
    const bool decoded =
        gzip_uncompress(m_body.data(), m_body.size(), &output, output_length, m_maxBody) == 0;
    if (decoded) {
        m_body.assign(output, output_length);
    } else {
        std::printf("http_uncompress failed.");
    }
    std::free(output);
    return decoded;
}

template class ParserImpl<ParseRequestResult>;
template class ParserImpl<ParseResponseResult>;

} // namespace http
} // namespace kqwf
