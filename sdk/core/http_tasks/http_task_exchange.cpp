/*
 * Takes an HTTP exchange through a blocking requester and turns its outcome into what a task
 * reports. The caller fills in and serialises the request first; connecting, writing and reading
 * then follow in that order and stop at the first step that returns false. That step leaves the
 * requester's last error in error, where the failure helpers pick it up.
 */
#include "sdk/core/http_tasks/http_task_exchange.h"

#include <strings.h>

namespace ov {
namespace http_tasks {

const char kStatusError[] = "file server error, http status !=200";
const char kReplyError[] = "file server error, reply refused";

void start_request(kqwf::http::Request& request, const kqwf::http::Url& url, const char* method,
                   bool keep_alive)
{
    request.set_method(method);
    request.set_target(url.target());
    request.set_host(url.host(), url.port());
    request.set_accept("*/*");
    request.set_connection(keep_alive);
}

bool open_exchange(kqwf::HTTPBaseSyncRequester& requester, const kqwf::ServerOptions& options,
                   const char* schema, const kqwf::secure_buffer& request, ov_error_code& error)
{
    // Only the first five letters count, in any case, so "HTTPS" matches too. The TLS method has
    // to be set before connect uses it.
    if (strncasecmp(schema, "https", 5) == 0) {
        requester.set_tls_method(5);
    }
    if (!requester.connect(options) || !requester.write(request.data(), request.size())) {
        error = static_cast<ov_error_code_detail>(requester.last_error());
        return false;
    }
    return true;
}

bool read_reply(kqwf::HTTPBaseSyncRequester& requester, kqwf::SharedPtr<kqwf::http::Parser>& response,
                ov_error_code& error)
{
    if (!requester.read_response(response)) {
        error = static_cast<ov_error_code_detail>(requester.last_error());
        return false;
    }
    return true;
}

bool exchange(kqwf::HTTPBaseSyncRequester& requester, const kqwf::ServerOptions& options, const char* schema,
              const kqwf::secure_buffer& request, kqwf::SharedPtr<kqwf::http::Parser>& response,
              ov_error_code& error)
{
    return open_exchange(requester, options, schema, request, error) &&
           read_reply(requester, response, error);
}

int failure_code(const ov_error_code& error)
{
    // No error after a failed read means the transport worked but the reply was refused, so -1
    // stands in for the missing code.
    return error.is_none() ? -1 : error.value();
}

const char* failure_text(const ov_error_code& error)
{
    return error.is_none() ? kReplyError : error.errmsg();
}

int status_code(const kqwf::SharedPtr<kqwf::http::Parser>& response)
{
    // The cast needs a parser that has read a response, so call this only after a successful read.
    auto* result = static_cast<kqwf::http::ParseResponseResult*>(response->result());
    return result->status_code();
}

} // namespace http_tasks
} // namespace ov
