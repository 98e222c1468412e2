#pragma once

#include <json/json.h>

#include <cstdint>
#include <map>
#include <string>

// Kind-tested readers of one member of a JSON object: false when the member is
// missing or of another kind, and the output is left as it was.
namespace CMSJson {

inline const Json::Value& Member(const Json::Value& object, const char* key)
{
    static const Json::Value null;
    return object.isObject() ? object[key] : null;
}

inline bool GetUInt(const Json::Value& object, const char* key, uint32_t& out)
{
    const Json::Value& v = Member(object, key);
    if (!v.isUInt())
        return false;
    out = v.asUInt();
    return true;
}

inline bool GetInt(const Json::Value& object, const char* key, int& out)
{
    const Json::Value& v = Member(object, key);
    if (!v.isInt())
        return false;
    out = v.asInt();
    return true;
}

inline bool GetUInt64(const Json::Value& object, const char* key, uint64_t& out)
{
    const Json::Value& v = Member(object, key);
    if (!v.isUInt64())
        return false;
    out = v.asUInt64();
    return true;
}

inline bool GetString(const Json::Value& object, const char* key, std::string& out)
{
    const Json::Value& v = Member(object, key);
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

// Changed profile or member fields as an object of texts; "sex" goes out as the
// integer value of its decimal text (0 when it is not a number).
Json::Value FieldsToJson(const std::map<std::string, std::string>& fields);

} // namespace CMSJson
