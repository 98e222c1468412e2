/*
 * Declares the abstract request builder that callers get from create_request_builder and use
 * through a shared pointer. They fill it with setters in whatever order suits them, then call one
 * of the build overloads. Settings stay after a build, so one builder can be changed and built
 * again.
 */
#pragma once

#include "base/buffer/basic_buffer.h"
#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"

#include <cstddef>
#include <string>

namespace kqwf {
namespace http {

class BaseBuilder : public ISharedObject {};

// A reference-counted HTTP/1.1 request with one setter per common header.
class RequestBuilder : public BaseBuilder {
public:
    // Clears the output and writes the request into it.
    virtual void build(secure_buffer& out) = 0;
    // Gives the same bytes as the secure_buffer overload, as an ordinary string.
    virtual void build(std::string& out) = 0;
    virtual void set_target(const char* text) = 0;
    virtual void set_method(const char* text) = 0;
    virtual void set_header(const char* name, const char* value) = 0;
    // Also sets "Content-Length"; null data means an empty body.
    virtual void set_body(const void* data, std::size_t length) = 0;
    // Takes the whole "Host" value as given, while the overload below joins host and port.
    virtual void set_host(const char* text) = 0;
    virtual void set_host(const char* host, int port) = 0;
    virtual void set_accept(const char* text) = 0;
    virtual void set_accept_charset(const char* text) = 0;
    virtual void set_accept_language(const char* text) = 0;
    virtual void set_accept_encoding(const char* text) = 0;
    // True writes "bytes", false writes "none".
    virtual void set_accept_ranges(bool bytes) = 0;
    virtual void set_authorization(const char* text) = 0;
    virtual void set_cache_control(const char* text) = 0;
    virtual void set_connection(bool keep_alive) = 0;
    // Kept for the slot order; has no effect.
    virtual void reserved(const char* text) = 0;
    virtual void set_content_encoding(const char* text) = 0;
    virtual void set_content_type(const char* text) = 0;
    virtual void set_etag(const char* text) = 0;
    virtual void set_if_range(const char* text) = 0;
    virtual void set_range(const char* text) = 0;
    virtual void set_referer(const char* text) = 0;
    virtual void set_user_agent(const char* text) = 0;
};

// Each call makes a new builder with no headers set.
SharedPtr<RequestBuilder> create_request_builder();

} // namespace http
} // namespace kqwf
