#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Lenient reading of the JSON texts kept in the work-item databases: a member
// that is missing or of another kind reads as its default, never throws.
namespace LwJson {

// The member of an object; null when absent or when value is no object.
const Json::Value& Member(const Json::Value& value, const char* key);
// Scalars as text ("" for null, arrays and objects).
std::string Text(const Json::Value& value);
// Numbers in range, else 0.
uint32_t UInt32(const Json::Value& value);
int32_t Int32(const Json::Value& value);
int64_t Int64(const Json::Value& value);

} // namespace LwJson
