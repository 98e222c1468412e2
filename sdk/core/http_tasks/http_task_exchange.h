#pragma once

#include "base/buffer/basic_buffer.h"
#include "base/shared/shared_ptr.h"
#include "http/parser/parser.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "sdk/core/errors/ov_error_code.h"

namespace ov {
namespace http_tasks {

// TLS when the schema starts with "https" (any case), then connect, send and
// read one response. On a transport failure error holds the requester's code.
bool exchange(kqwf::HTTPBaseSyncRequester& requester, const kqwf::ServerOptions& options, const char* schema,
              const kqwf::secure_buffer& request, kqwf::SharedPtr<kqwf::http::Parser>& response,
              ov_error_code& error);

// The status of a response read by exchange.
int status_code(const kqwf::SharedPtr<kqwf::http::Parser>& response);

} // namespace http_tasks
} // namespace ov
