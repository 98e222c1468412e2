/*
 * Declares the concrete builder behind the RequestBuilder interface. The setters fill a header
 * table and three strings, and the build overloads read them without using them up.
 */
#pragma once

#include "http/request/header_table.h"
#include "http/request/request_builder.h"

namespace kqwf {
namespace http {

// RequestBuilder is reached through SharedObjectT, so a new virtual method there needs an override
// here before the class can be created.
class RequestBuilderImpl : public SharedObjectT<RequestBuilder, std_deleter<RequestBuilder>> {
public:
    // The base destructor is virtual, so deleting through the interface still wipes the body.
    ~RequestBuilderImpl() override;
    void build(secure_buffer& out) override;
    void build(std::string& out) override;
    void set_target(const char* text) override;
    void set_method(const char* text) override;
    void set_header(const char* name, const char* value) override;
    void set_body(const void* data, std::size_t length) override;
    void set_host(const char* text) override;
    void set_host(const char* host, int port) override;
    void set_accept(const char* text) override;
    void set_accept_charset(const char* text) override;
    void set_accept_language(const char* text) override;
    void set_accept_encoding(const char* text) override;
    void set_accept_ranges(bool bytes) override;
    void set_authorization(const char* text) override;
    void set_cache_control(const char* text) override;
    void set_connection(bool keep_alive) override;
    void reserved(const char* text) override;
    void set_content_encoding(const char* text) override;
    void set_content_type(const char* text) override;
    void set_etag(const char* text) override;
    void set_if_range(const char* text) override;
    void set_range(const char* text) override;
    void set_referer(const char* text) override;
    void set_user_agent(const char* text) override;

private:
    // Holds "Content-Length" as well, so m_body should change only through set_body.
    HeaderTable m_headers;
    std::string m_target;
    std::string m_method;
    // Raw bytes that may contain zeros; use size(), not a terminator.
    std::string m_body;
};

} // namespace http
} // namespace kqwf
