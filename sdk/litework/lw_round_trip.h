#pragma once

#include <json/value.h>

#include <cstdint>

namespace kqwf {
class HTTPBaseSyncRequester;
}

namespace ov {
namespace litework {

// The configured port plus the next step of the module-wide rotation over
// six ports: +1, +2 ... +5, +0, +1 ...
int next_server_port(int configured);

// Milliseconds on the module's clock.
int64_t now_ms();

// Posts the envelope to "/" of the configured server over the requester and
// reads the reply. True with the parsed document in reply. False when no
// usable reply came: error is then the connection's error value (-1 without
// one) for a failed connect, send or read, and stays 0 for an HTTP status
// other than 200 or a body that is not JSON.
bool post_envelope(kqwf::HTTPBaseSyncRequester& http, const Json::Value& root, Json::Value& reply,
                   int& error);

} // namespace litework
} // namespace ov
