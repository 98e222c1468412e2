/*
 * Finds values by dotted path in a parsed document and reads them as a type only when they fit it.
 * The typed readers go through json_member, and json_uint builds on json_uint64, which refuses
 * negative numbers for both.
 */
#include "sdk/core/json/json_read.h"

#include <limits>

namespace ov {

const Json::Value* json_member(const Json::Value& root, const char* path)
{
    const Json::Value* node = &root;
    std::string rest = path ? path : "";
    for (;;) {
        const size_t dot = rest.find('.');
        // Without a dot, substr takes the whole rest: "obj.code" gives "obj" first, then "code",
        // which ends the walk.
        const std::string name = rest.substr(0, dot);
        // isObject comes first because JsonCpp's isMember fails on arrays and plain values.
        if (!node->isObject() || !node->isMember(name)) {
            return nullptr;
        }
        node = &(*node)[name];
        if (dot == std::string::npos) {
            return node;
        }
        rest = rest.substr(dot + 1);
    }
}

int32_t json_int(const Json::Value& root, const char* path, int32_t fallback)
{
    const Json::Value* value = json_member(root, path);
    return value && value->isInt() ? value->asInt() : fallback;
}

uint64_t json_uint64(const Json::Value& root, const char* path, uint64_t fallback)
{
    const Json::Value* value = json_member(root, path);
    // -1 is integral but does not fit uint64_t, so it gives the fallback.
    return value && value->isIntegral() && value->isUInt64() ? value->asUInt64() : fallback;
}

uint32_t json_uint(const Json::Value& root, const char* path, uint32_t fallback)
{
    // Past 32 bits, like a missing value, gives the fallback.
    const uint64_t number = json_uint64(root, path, std::numeric_limits<uint64_t>::max());
    return number <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(number) : fallback;
}

std::string json_text(const Json::Value& root, const char* path, const std::string& fallback)
{
    const Json::Value* value = json_member(root, path);
    if (!value || value->isNull()) {
        return fallback;
    }
    // asString would throw on these two types.
    if (value->isArray() || value->isObject()) {
        return std::string();
    }
    return value->asString();
}

} // namespace ov
