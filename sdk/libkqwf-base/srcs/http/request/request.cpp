/*
 * Gathers method, target, headers and body, then serialises them in one call. Both parts of the
 * request line go through the same check, and a refused text leaves the earlier value in place.
 * Header setters all end in HeaderTable::set, so its checks cover them too.
 */
#include "http/request/request.h"

#include "base/log/logger.h"
#include "base/number/number_convert.h"

#include <cstring>
#include <strings.h>

namespace kqwf {
namespace http {

bool fits_request_line(const char* text)
{
    // Null is tested first because strpbrk needs a real string.
    if (text && std::strpbrk(text, "\r\n ") == nullptr) {
        return true;
    }
    log::get_logger("http")->log(log::LV_WARN, "request line part refused");
    return false;
}

std::string host_header(const char* host, int port)
{
    std::string text(host ? host : "");
    if (text.size() > 255) {
        // Cutting before the port is added keeps the port whole: a 300-byte host with port 80
        // gives 258 bytes.
        text.resize(255);
    }
    return text + ":" + std::to_string(port);
}

Request::~Request()
{
    explicit_bzero(&m_body[0], m_body.size());
}

void Request::set_header(const char* name, const char* value)
{
    m_headers.set(name ? name : "", value ? value : "");
}

void Request::set_method(const char* text)
{
    if (fits_request_line(text)) {
        m_method = text;
    }
}

void Request::set_target(const char* text)
{
    if (fits_request_line(text)) {
        m_target = text;
    }
}

void Request::set_accept(const char* text)
{
    set_header("Accept", text);
}

void Request::set_content_type(const char* text)
{
    set_header("Content-Type", text);
}

void Request::set_connection(bool keep_alive)
{
    set_header("Connection", keep_alive ? "Keep-Alive" : "Close");
}

void Request::set_host(const char* host, int port)
{
    set_header("Host", host_header(host, port).c_str());
}

void Request::set_body(const void* data, std::size_t length)
{
    // Null data counts as length 0, whatever length was passed.
    m_body.assign(static_cast<const char*>(data), data ? length : 0);
    m_headers.set("Content-Length", uint_to_string(static_cast<uint32_t>(m_body.size()), 10));
}

secure_buffer Request::serialize()
{
    // This changes m_headers itself, so headers() shows the added entries afterwards.
    m_headers.apply_connection_rule();
    secure_buffer out;
    write_request_into(m_headers, m_method, m_target, m_body, out);
    return out;
}

} // namespace http
} // namespace kqwf
