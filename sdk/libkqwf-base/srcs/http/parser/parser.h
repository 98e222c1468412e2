#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"
#include "http/url/url.h"

#include <cstddef>

namespace kqwf {
namespace http {

// What a parser collected from one message. Texts stay valid until the next
// parse call that changes them or the parser's end.
class ParseResult {
public:
    virtual ~ParseResult() = default;
    virtual bool is_request() const = 0;
    virtual bool is_response() const = 0;
    // Names are compared without case; false for null.
    virtual bool has_header(const char* name) const = 0;
    // "" when absent; the last value of a repeated name.
    virtual const char* header(const char* name) const = 0;
    // Whether the name came more than once; names are compared without case.
    virtual bool header_repeated(const char* name) const = 0;
    // The request target; null for responses.
    virtual Url* url() const = 0;
    virtual const char* body() const = 0;
    virtual std::size_t body_size() const = 0;
    virtual bool body_is_final() const = 0;
    virtual int http_major() const = 0;
    virtual int http_minor() const = 0;
    virtual bool keep_alive() const = 0;
};

class ParseRequestResult : public ParseResult {
public:
    virtual const char* method() const = 0;
    virtual bool upgrade() const = 0;
    virtual bool accepts_gzip() const = 0;
    virtual bool connection_keep_alive() const = 0;
    // The forwarded client address when forwarding headers are trusted, else "".
    virtual const char* client_ip() const = 0;
};

class ParseResponseResult : public ParseResult {
public:
    virtual int status_code() const = 0;
    virtual const char* status_text() const = 0;
};

// One incremental parser per message: bytes after the first complete message
// are left alone (parse still returns 0), so a second pipelined message never
// replaces the first.
class Parser : public ISharedObject {
public:
    // This object seen as its result (ParseRequestResult or ParseResponseResult).
    virtual ParseResult* result() = 0;
    // 0 when all bytes were consumed, -1 on malformed input or a body past the parser's cap.
    virtual int parse(const char* data, std::size_t length) = 0;
    virtual int complete() const = 0;
    virtual int error() const = 0;
    virtual const char* error_name() const = 0;
    // Whether the head (start line and headers) has been read whole.
    virtual bool headers_complete() const = 0;
};

// The longest body a parser keeps unless told less (received, and inflated
// from gzip); a longer one fails the message.
constexpr std::size_t kMaxBodySize = 64u << 20;

// kind 0: request parser; 1: response parser; otherwise empty. max_body caps
// the body as received and as inflated (at most kMaxBodySize).
SharedPtr<Parser> create_parser(int kind, std::size_t max_body = kMaxBodySize);

} // namespace http
} // namespace kqwf
