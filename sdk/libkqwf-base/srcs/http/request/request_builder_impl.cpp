/*
 * Implements the builder on top of HeaderTable, sharing the request line check and host formatting
 * with Request. The named setters pass a fixed header name to set_header, which hands the pair to
 * the table and its checks. Both build overloads apply the connection rule first and then write
 * the stored parts, so they give the same bytes for the same state.
 */
#include "http/request/request_builder_impl.h"

#include "base/number/number_convert.h"
#include "http/request/request.h"

#include <strings.h>

namespace kqwf {
namespace http {

RequestBuilderImpl::~RequestBuilderImpl()
{
    // An empty body is fine here: &m_body[0] is still valid and the size of 0 wipes nothing.
    explicit_bzero(&m_body[0], m_body.size());
}

void RequestBuilderImpl::build(secure_buffer& out)
{
    // The entries this adds stay in the table, so a second build finds them and adds nothing more.
    m_headers.apply_connection_rule();
    write_request_into(m_headers, m_method, m_target, m_body, out);
}

void RequestBuilderImpl::build(std::string& out)
{
    m_headers.apply_connection_rule();
    // write_request appends, so old content has to go first.
    out.clear();
    // The extra 1024 bytes are for the head: a 5000-byte body reserves 6024. A longer head just
    // makes the string grow.
    out.reserve(m_body.size() + 1024);
    m_headers.write_request(m_method, m_target, m_body, out);
}

void RequestBuilderImpl::set_target(const char* text)
{
    if (fits_request_line(text)) {
        m_target = text;
    }
}

void RequestBuilderImpl::set_method(const char* text)
{
    if (fits_request_line(text)) {
        m_method = text;
    }
}

void RequestBuilderImpl::set_header(const char* name, const char* value)
{
    // A null name turns into an empty one, which the table refuses; a null value is stored as an
    // empty value.
    m_headers.set(name ? name : "", value ? value : "");
}

void RequestBuilderImpl::set_body(const void* data, std::size_t length)
{
    // Assigning by length keeps zero bytes inside the body, and the header below is set from the
    // stored size so that the two agree.
    m_body.assign(static_cast<const char*>(data), data ? length : 0);
    m_headers.set("Content-Length", uint_to_string(static_cast<uint32_t>(m_body.size()), 10));
}

void RequestBuilderImpl::set_host(const char* text)
{
    set_header("Host", text);
}

void RequestBuilderImpl::set_host(const char* host, int port)
{
    // The temporary string lives until the call ends, so c_str() stays valid long enough.
    set_header("Host", host_header(host, port).c_str());
}

void RequestBuilderImpl::set_accept(const char* text)
{
    set_header("Accept", text);
}
void RequestBuilderImpl::set_accept_charset(const char* text)
{
    set_header("Accept-Charset", text);
}
void RequestBuilderImpl::set_accept_language(const char* text)
{
    set_header("Accept-Language", text);
}
void RequestBuilderImpl::set_accept_encoding(const char* text)
{
    set_header("Accept-Encoding", text);
}

void RequestBuilderImpl::set_accept_ranges(bool bytes)
{
    set_header("Accept-Ranges", bytes ? "bytes" : "none");
}

void RequestBuilderImpl::set_authorization(const char* text)
{
    set_header("Authorization", text);
}
void RequestBuilderImpl::set_cache_control(const char* text)
{
    set_header("Cache-Control", text);
}

void RequestBuilderImpl::set_connection(bool keep_alive)
{
    set_header("Connection", keep_alive ? "Keep-Alive" : "Close");
}

void RequestBuilderImpl::reserved(const char*) {}

void RequestBuilderImpl::set_content_encoding(const char* text)
{
    // This only labels the body; its bytes go out as they were set.
    set_header("Content-Encoding", text);
}
void RequestBuilderImpl::set_content_type(const char* text)
{
    set_header("Content-Type", text);
}
void RequestBuilderImpl::set_etag(const char* text)
{
    set_header("ETag", text);
}
void RequestBuilderImpl::set_if_range(const char* text)
{
    set_header("If-Range", text);
}
void RequestBuilderImpl::set_range(const char* text)
{
    set_header("Range", text);
}
void RequestBuilderImpl::set_referer(const char* text)
{
    set_header("Referer", text);
}
void RequestBuilderImpl::set_user_agent(const char* text)
{
    set_header("User-Agent", text);
}

SharedPtr<RequestBuilder> create_request_builder()
{
    return SharedPtr<RequestBuilder>(new RequestBuilderImpl());
}

} // namespace http
} // namespace kqwf
