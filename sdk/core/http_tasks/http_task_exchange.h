#pragma once

#include "base/buffer/basic_buffer.h"
#include "base/shared/shared_ptr.h"
#include "http/parser/parser.h"
#include "http/request/request.h"
#include "http/url/url.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "sdk/core/errors/ov_error_code.h"

namespace ov {
namespace http_tasks {

// What the tasks report for a reply status other than 200.
extern const char kStatusError[];
// A reply refused while the connection was fine (malformed, or its body too large).
extern const char kReplyError[];
// A local file that cannot be opened or read whole; its text is ov_err2str's.
const int kLocalFileError = OV_ERR_FT_LOCAL_OPEN;

// The request line and the headers both tasks send: the URL's target, Host,
// Accept "*/*" and the Connection flag.
void start_request(kqwf::http::Request& request, const kqwf::http::Url& url, const char* method,
                   bool keep_alive);

// TLS when the schema starts with "https" (any case), then connect and send
// the request. On a transport failure error holds the requester's code.
bool open_exchange(kqwf::HTTPBaseSyncRequester& requester, const kqwf::ServerOptions& options,
                   const char* schema, const kqwf::secure_buffer& request, ov_error_code& error);
// Reads one response; on a transport failure error holds the requester's code.
bool read_reply(kqwf::HTTPBaseSyncRequester& requester, kqwf::SharedPtr<kqwf::http::Parser>& response,
                ov_error_code& error);
// open_exchange, then read_reply.
bool exchange(kqwf::HTTPBaseSyncRequester& requester, const kqwf::ServerOptions& options, const char* schema,
              const kqwf::secure_buffer& request, kqwf::SharedPtr<kqwf::http::Parser>& response,
              ov_error_code& error);

// What a task reports for a failed exchange: the requester's transport error,
// or -1 with kReplyError when there was none and the reply was refused.
int failure_code(const ov_error_code& error);
const char* failure_text(const ov_error_code& error);

// The status of a response read by exchange.
int status_code(const kqwf::SharedPtr<kqwf::http::Parser>& response);

} // namespace http_tasks
} // namespace ov
