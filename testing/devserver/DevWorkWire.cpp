/*
 * Turns loosely typed request JSON into uniform attribute objects and maintains the attribute
 * arrays of stored records. An attribute is identified by attrid, masterid and slaveid together;
 * replacing by that key keeps one like entry per user, which is what lets the count be a plain
 * scan.
 */
#include "testing/devserver/DevWorkWire.h"

namespace devserver {

int64_t WireInt64(const Json::Value& object, const char* key)
{
    // A missing key reads as null and gives 0, as does a number sent as a string.
    return object.isObject() && object[key].isIntegral() ? object[key].asInt64() : 0;
}

Json::Value WireAttribute(int64_t cateid, int attrid, int64_t masterid, int64_t slaveid, int64_t value,
                          const std::string& strval, int64_t time)
{
    Json::Value a(Json::objectValue);
    a["cateid"] = Json::Int64(cateid);
    a["attrid"] = attrid;
    a["masterid"] = Json::Int64(masterid);
    a["slaveid"] = Json::Int64(slaveid);
    a["value"] = Json::Int64(value);
    a["strval"] = strval;
    a["ctime"] = Json::Int64(time);
    a["mtime"] = Json::Int64(time);
    return a;
}

std::vector<Json::Value> RequestAttributes(const Json::Value& collections)
{
    std::vector<Json::Value> list;
    if (!collections.isObject())
        return list;
    for (const char* name : {"unique", "multi", "custom_unique"}) {
        for (const Json::Value& a : collections[name]) {
            if (!a.isObject() || !a["attrid"].isIntegral())
                continue;
            // Only these four fields are taken over; ids such as masterid and the times are left
            // for the caller to set. A field of the wrong type becomes 0 or an empty string.
            Json::Value clean(Json::objectValue);
            clean["attrid"] = a["attrid"].asInt();
            clean["slaveid"] = a["slaveid"].isIntegral() ? a["slaveid"].asInt64() : Json::Int64(0);
            clean["value"] = a["value"].isIntegral() ? a["value"].asInt64() : Json::Int64(0);
            clean["strval"] = a["strval"].isString() ? a["strval"].asString() : std::string();
            list.push_back(clean);
        }
    }
    return list;
}

void SetWireAttribute(Json::Value& attributes, const Json::Value& attribute)
{
    for (Json::Value& held : attributes) {
        if (held["attrid"].asInt() == attribute["attrid"].asInt() &&
            held["masterid"].asInt64() == attribute["masterid"].asInt64() &&
            held["slaveid"].asInt64() == attribute["slaveid"].asInt64()) {
            // Copied before the assignment, which overwrites the whole held object including its
            // ctime.
            const Json::Value ctime = held["ctime"];
            held = attribute;
            held["ctime"] = ctime;
            return;
        }
    }
    attributes.append(attribute);
}

int64_t LikeCount(const Json::Value& attributes, int attrid, int64_t masterid)
{
    int64_t count = 0;
    // A withdrawn like stays in the array with value -1, so entries must be filtered by value, not
    // just counted.
    for (const Json::Value& a : attributes)
        if (a["attrid"].asInt() == attrid && a["masterid"].asInt64() == masterid && a["value"].asInt64() == 0)
            ++count;
    return count;
}

} // namespace devserver
