/*
 * Tests the kind or range of a JSON value before converting it, because JsonCpp throws when a
 * value cannot be converted as asked.
 */
#include "core/db/LwJson_p.h"

#include <json/value.h>

namespace LwJson {

const Json::Value& Member(const Json::Value& value, const char* key)
{
    if (!value.isObject())
        return Json::Value::nullSingleton();
    const Json::Value* member = value.find(key, key + std::char_traits<char>::length(key));
    return member ? *member : Json::Value::nullSingleton();
}

std::string Text(const Json::Value& value)
{
    return value.isArray() || value.isObject() ? std::string() : value.asString();
}

uint32_t UInt32(const Json::Value& value)
{
    // Both -1 and 4294967296 read as 0, and so does a number stored as a string.
    return value.isUInt() ? value.asUInt() : 0;
}

int32_t Int32(const Json::Value& value)
{
    return value.isInt() ? value.asInt() : 0;
}

int64_t Int64(const Json::Value& value)
{
    return value.isInt64() ? value.asInt64() : 0;
}

} // namespace LwJson
