#pragma once

#include <json/value.h>

namespace ov {
namespace litework {

// What the server's "result" says: the response's error value and whether
// the typed fields are read from "rawdata".
struct ServerResult {
    int error = -1;
    bool read_rawdata = false;
};

// No "result" object: -1. Codes -14001..-14007 become 14001..14007, every
// other code 0; "rawdata" is read for codes 0 and 403.
ServerResult read_server_result(const Json::Value& reply);

// The reply's "rawdata", or null when it has none.
const Json::Value& reply_rawdata(const Json::Value& reply);

} // namespace litework
} // namespace ov
