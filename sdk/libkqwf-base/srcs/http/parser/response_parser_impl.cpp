/*
 * Ties each parser kind to its class. The constructors hand the same number to the base, which
 * picks the engine mode by it, so both must agree.
 */
#include "http/parser/response_parser_impl.h"

#include "http/parser/request_parser_impl.h"

namespace kqwf {
namespace http {

ResponseParserImpl::ResponseParserImpl(std::size_t max_body) : ParserImpl(1, max_body) {}

SharedPtr<Parser> create_parser(int kind, std::size_t max_body)
{
    if (kind == 0) {
        return SharedPtr<Parser>(new RequestParserImpl(max_body));
    }
    if (kind == 1) {
        return SharedPtr<Parser>(new ResponseParserImpl(max_body));
    }
    return SharedPtr<Parser>();
}

} // namespace http
} // namespace kqwf
