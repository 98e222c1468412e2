#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"

#include <cstddef>

namespace kqwf {
namespace http {

// A parsed URL. Texts are owned by the object and live as long as it does.
class Url : public ISharedObject {
public:
    virtual const char* text() const = 0;
    // Path, then "?query" and "#fragment" when not empty.
    virtual const char* target() const = 0;
    virtual bool valid() const = 0;
    virtual bool has_schema() const = 0;
    virtual bool has_host() const = 0;
    virtual bool has_port() const = 0;
    virtual bool has_path() const = 0;
    virtual bool has_query() const = 0;
    virtual bool has_fragment() const = 0;
    virtual const char* schema() const = 0; // "http" when absent
    virtual const char* host() const = 0;   // "" when absent
    virtual int port() const = 0;           // explicit, else 80 for "http", 443 for others, 0 without schema
    virtual const char* path() const = 0;   // "/" when absent
    virtual const char* query() const = 0;  // without "?"
    virtual const char* fragment() const = 0; // without "#"
};

// connect != 0 parses the authority form of a CONNECT target.
SharedPtr<Url> create_url(const char* text, size_t length, int connect);

} // namespace http
} // namespace kqwf
