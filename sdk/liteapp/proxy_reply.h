#pragma once

#include <cstddef>
#include <string>

namespace ov {
namespace liteapp {

// Bodies shorter than this go out uncompressed.
constexpr std::size_t kGzipFrom = 150;

// The endpoint's "200 ok" reply with the body, gzip-compressed when allowed
// and at least kGzipFrom bytes long; no "Access-Control-Allow-Origin" line
// for an empty origin.
std::string build_proxy_reply(const char* body, std::size_t length, bool gzip_allowed, bool keep_alive,
                              const std::string& origin);

// The answer to a request the endpoint cannot take as it stands (two "Host"
// headers): "400 Bad Request" without a body; the connection closes after it.
std::string bad_request_reply();

} // namespace liteapp
} // namespace ov
