#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace ov {

// Reads of members that other programs wrote: a path of names joined by "."
// walks nested objects; a missing step, a step that is no object or a value
// of another type gives the default. Nothing throws.
int32_t json_int(const Json::Value& root, const char* path, int32_t fallback);
uint32_t json_uint(const Json::Value& root, const char* path, uint32_t fallback);
uint64_t json_uint64(const Json::Value& root, const char* path, uint64_t fallback);
// Numbers and booleans read as their text; arrays and objects as "".
std::string json_text(const Json::Value& root, const char* path, const std::string& fallback);
// The member itself, or null when the path does not lead to one.
const Json::Value* json_member(const Json::Value& root, const char* path);

} // namespace ov
