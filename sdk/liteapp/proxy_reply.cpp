/*
 * Builds complete HTTP/1.1 replies as single strings, status line, headers and body together,
 * ready to be written out. The body is logged first, then compressed if that is allowed and
 * worthwhile, and only then are the headers written, because they depend on the outcome of the
 * compression.
 */
#include "sdk/liteapp/proxy_reply.h"

#include "base/gzip/gzip.h"
#include "base/log/logger.h"

#include <vector>

namespace ov {
namespace liteapp {
namespace {

const std::size_t kLoggedBody = 2048;

} // namespace

std::string build_proxy_reply(const char* body, std::size_t length, bool gzip_allowed, bool keep_alive,
                              const std::string& origin)
{
    kqwf::log::ILogAppender* log = kqwf::log::root_logger();
    // Bodies are the host's data: their text only at DEBUG.
    if (length <= kLoggedBody) {
        log->log(kqwf::log::LV_DEBUG, "Response:: \r\n ************ rep: \r\n %.*s \r\n",
                 static_cast<int>(length), body ? body : "");
    }
    log->log(kqwf::log::LV_INFO, "Response:: \r\n ************ rep:  size=%d \r\n", static_cast<int>(length));
    // A null body becomes an empty one whatever length says.
    std::string content(body ? body : "", body ? length : 0);
    bool compressed = false;
    if (gzip_allowed && content.size() >= kGzipFrom) {
        // The buffer is sized by the compressor's own bound; packedLength goes in as the capacity
        // and comes back as the bytes used.
        std::vector<char> packed(kqwf::gzip_compress_bound(content.size()));
        std::size_t packedLength = packed.size();
        if (kqwf::gzip_compress(content.data(), content.size(), packed.data(), packedLength) == 0) {
            content.assign(packed.data(), packedLength);
            compressed = true;
        } else {
            // Not fatal: content is still the plain body, and no Content-Encoding header is added.
            log->log(kqwf::log::LV_ERROR, "zip json data failed");
        }
    }
    std::string reply = "HTTP/1.1 200 ok\r\n";
    if (compressed) {
        reply += "Content-Encoding: gzip\r\n";
    }
    // Counts the bytes actually sent, so it must come after compression.
    reply += "Content-Length: " + std::to_string(content.size()) + "\r\n";
    reply += "Content-Type: application/json;charset=utf-8\r\n";
    if (!origin.empty()) {
        reply += "Access-Control-Allow-Origin: " + origin + "\r\n";
    }
    reply += std::string("Connection: ") + (keep_alive ? "keep-alive" : "close") + "\r\n\r\n";
    return reply + content;
}

std::string bad_request_reply()
{
    return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace liteapp
} // namespace ov
