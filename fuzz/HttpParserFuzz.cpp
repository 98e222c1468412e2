// The HTTP request and response parsers under arbitrary bytes, fed in pieces:
// they may fail but never crash, and a complete response is never an interim one.

#include "http/parser/parser.h"

#include <cstddef>
#include <cstdint>

// The first byte chooses the parser (low bit) and the size of the pieces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] & 1;
    const size_t piece = 1 + (data[0] >> 1);
    kqwf::SharedPtr<kqwf::http::Parser> parser = kqwf::http::create_parser(kind);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    while (left > 0) {
        size_t n = piece < left ? piece : left;
        if (parser->parse(bytes, n) != 0)
            break;
        bytes += n;
        left -= n;
    }
    const kqwf::http::ParseResult* result = parser->result();
    if (result->body_size() > 0 && result->body()[result->body_size()] != 0)
        __builtin_trap();
    if (kind == 1 && parser->complete() && parser->error() == 0) {
        const int status = static_cast<const kqwf::http::ParseResponseResult*>(result)->status_code();
        if (status >= 100 && status < 200 && status != 101)
            __builtin_trap();
    }
    return 0;
}
