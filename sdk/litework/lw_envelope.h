#pragma once

#include <json/value.h>

#include <string>

namespace ov {
namespace litework {

// A new request id: 32 upper-case hexadecimal digits.
std::string new_reqid();

// {"action","passport":{"expires","token","uid"},"rawdata"} with the
// passport of the module settings now and "platform":"win" in rawdata.
Json::Value make_envelope(const std::string& action, Json::Value rawdata);

} // namespace litework
} // namespace ov
