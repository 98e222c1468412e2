#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace ov {

// How the SDK modules read numbers and texts the server wrote: integers as they
// are, reals truncated toward zero, true 1 and false 0, anything else 0.
int64_t lenient_int64(const Json::Value& value);
int32_t lenient_int32(const Json::Value& value);
// Strings as they are, numbers as decimal text, booleans "true" or "false",
// anything else "".
std::string lenient_text(const Json::Value& value);

// The member of an object read as above; fallback when the value is no
// object or has no such member.
int64_t member_int64(const Json::Value& object, const char* name, int64_t fallback);
int32_t member_int32(const Json::Value& object, const char* name, int32_t fallback);
std::string member_text(const Json::Value& object, const char* name, const std::string& fallback);

// Parses text (comments allowed); false when it is not JSON or goes beyond
// the reader's limits of nesting and values (kqwf::JsonLimits).
bool parse_json(const char* begin, const char* end, Json::Value& out);

} // namespace ov
