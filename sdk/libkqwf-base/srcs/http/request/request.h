#pragma once

#include "base/buffer/basic_buffer.h"
#include "http/request/header_table.h"

#include <cstddef>
#include <string>

namespace kqwf {
namespace http {

// An HTTP/1.1 request filled on the stack for one exchange.
class Request {
public:
    Request() = default;
    // Wipes the body: it may carry credentials.
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    void set_header(const char* name, const char* value);
    // Methods and targets with CR, LF or spaces are refused.
    void set_method(const char* text);
    void set_target(const char* text);
    void set_accept(const char* text);
    void set_content_type(const char* text);
    // "Keep-Alive" when true, "Close" when false.
    void set_connection(bool keep_alive);
    // "host:port".
    void set_host(const char* host, int port);
    // Also sets "Content-Length".
    void set_body(const void* data, std::size_t length);

    // The request bytes; applies the connection rule to the headers first.
    secure_buffer serialize();

    const HeaderTable& headers() const { return m_headers; }
    const std::string& body() const { return m_body; }

private:
    HeaderTable m_headers;
    std::string m_target;
    std::string m_method;
    std::string m_body;
};

// Whether a method or target can go on the request line.
bool fits_request_line(const char* text);
// "host:port", the host cut at 255 bytes.
std::string host_header(const char* host, int port);

} // namespace http
} // namespace kqwf
