#pragma once

#include <json/value.h>

namespace ov {
namespace litework {

// What the server's "result" says: the response's error value and whether
// the typed fields are read from "rawdata".
struct ServerResult {
    int error = -1;
    bool read_rawdata = false;
    int code = -1; // the server's own code, -1 when it gave none
};

// Codes 0 and 403: no error, and "rawdata" is read. Codes -14001..-14007
// become 14001..14007. No "result" object, no code or any other code: -1, so
// that a refusal never reads as success.
ServerResult read_server_result(const Json::Value& reply);

// The reply's "rawdata", or null when it has none.
const Json::Value& reply_rawdata(const Json::Value& reply);

} // namespace litework
} // namespace ov
