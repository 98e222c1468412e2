#include "http/parser/response_parser_impl.h"

#include "http/parser/request_parser_impl.h"

namespace kqwf {
namespace http {

ResponseParserImpl::ResponseParserImpl() : ParserImpl(1) {}

SharedPtr<Parser> create_parser(int kind)
{
    if (kind == 0) {
        return SharedPtr<Parser>(new RequestParserImpl());
    }
    if (kind == 1) {
        return SharedPtr<Parser>(new ResponseParserImpl());
    }
    return SharedPtr<Parser>();
}

} // namespace http
} // namespace kqwf
