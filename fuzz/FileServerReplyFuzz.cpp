// The file server's replies under arbitrary bytes: the bytes are an HTTP
// response read as a transfer reads one (pieces of 8000 bytes into a response
// parser with the module's reply cap), its body parsed by the SDK's JSON
// reader and read as an upload's and a download's query replies, their
// status turned into an error code and their expiry date into a time.

#include "base/json/json_limits.h"
#include "http/parser/parser.h"
#include "sdk/ft/download_impl.h"
#include "sdk/ft/file_transfer_impl.h"
#include "sdk/ft/module_impl.h"
#include "sdk/ft/upload_impl.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace ov::ft;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kqwf::SharedPtr<kqwf::http::Parser> parser =
        kqwf::http::create_parser(1, ModuleImpl::kDefaultMaxReply);
    const char* bytes = reinterpret_cast<const char*>(data);
    for (size_t at = 0; at < size && !parser->complete();) {
        const size_t piece = std::min<size_t>(8000, size - at);
        if (parser->parse(bytes + at, piece) != 0)
            return 0;
        at += piece;
    }
    const kqwf::http::ParseResult* result = parser->result();
    if (!parser->complete() || result->body_size() > ModuleImpl::kDefaultMaxReply)
        return 0;
    Json::Value reply;
    if (!kqwf::parse_json(result->body(), result->body() + result->body_size(), reply))
        return 0;
    UploadQueryResult upload;
    if (upload.parse(reply)) {
        if (FileTransferImpl::status_to_error(upload.status) < 0)
            __builtin_trap();
        FileTransferImpl::expiry_time(upload.expire_date);
    }
    DownloadQueryResult download;
    if (download.parse(reply)) {
        if (FileTransferImpl::status_to_error(download.status) < 0)
            __builtin_trap();
        FileTransferImpl::expiry_time(download.expire_date);
    }
    return 0;
}
