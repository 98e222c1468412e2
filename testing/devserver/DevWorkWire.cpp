#include "testing/devserver/DevWorkWire.h"

namespace devserver {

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

} // namespace devserver
