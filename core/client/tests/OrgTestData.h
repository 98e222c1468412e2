/*
 * Builds the JSON texts that the organisation manager's tests feed to it as server answers and
 * notices. Member, Group and Org make values that nest from the inside out, StructReply wraps
 * finished organisations as an answer, and Notice puts a payload under the type and subtype of a
 * notification. Payloads stay Json::Value until the last step, so a test can still alter or remove
 * a field before Compact turns them into text. The functions share no state.
 */
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

// Management-server texts for the organisation manager's tests.
namespace orgtest {

inline std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

inline Json::Value Array(const std::vector<Json::Value>& items)
{
    // The explicit array type makes an empty list serialise as [], where a default Json::Value
    // would give null.
    Json::Value list(Json::arrayValue);
    for (const Json::Value& item : items)
        list.append(item);
    return list;
}

inline Json::Value Member(uint32_t mid, uint32_t uid, const std::string& name, const std::string& realname)
{
    Json::Value m;
    m["mid"] = mid;
    // Mid 3 gives 1380000 followed by 1003, an eleven-digit number; from mid 9000 on it grows by a
    // digit.
    m["mobile"] = "1380000" + std::to_string(1000 + mid);
    m["name"] = name;
    m["sex"] = 1;
    m["telphone"] = "010-" + std::to_string(mid);
    m["email"] = "m" + std::to_string(mid) + "@example.com";
    m["position"] = "staff";
    m["custom_data"] = R"({"CustomList":[]})";
    m["orgid"] = 0u;
    m["location"] = 0;
    m["open_mobile"] = 1;
    m["uid"] = uid;
    m["udata_realname"] = realname;
    m["udata_sex"] = 1;
    return m;
}

inline Json::Value Group(uint32_t grpid, uint32_t pid, const std::string& name,
                         const std::vector<Json::Value>& members,
                         const std::vector<Json::Value>& children = {})
{
    Json::Value g;
    g["grpid"] = grpid;
    g["pid"] = pid;
    g["version"] = Json::UInt64(1);
    g["name"] = name;
    g["location"] = 0;
    g["member"] = Array(members);
    g["children"] = Array(children);
    return g;
}

inline Json::Value Org(uint32_t orgid, uint32_t rootId, uint64_t version, const std::string& name,
                       const Json::Value& root, int inviteFlag, const std::vector<uint32_t>& admins)
{
    Json::Value o;
    o["grpid"] = rootId;
    o["orgid"] = orgid;
    // uint64_t may be a type that matches no Json::Value constructor exactly, which would make the
    // call ambiguous; the cast settles it.
    o["version"] = Json::UInt64(version);
    o["creator_mid"] = 1u;
    // The first administrator doubles as the creator; with no administrators the uid is 0.
    o["creator_uid"] = admins.empty() ? 0u : admins.front();
    o["name"] = name;
    o["invite_flag"] = inviteFlag;
    o["open_mobile"] = 1;
    o["type"] = 0;
    o["limit_view_member"] = 0;
    Json::Value list(Json::arrayValue);
    for (uint32_t admin : admins)
        list.append(admin);
    o["admins"] = list;
    o["groups"] = root;
    return o;
}

// An organisation listed without its data: unchanged since the version asked for.
inline Json::Value Unchanged(uint32_t orgid, uint32_t rootId, uint64_t version)
{
    Json::Value o;
    o["grpid"] = rootId;
    o["orgid"] = orgid;
    o["version"] = Json::UInt64(version);
    return o;
}

// The "rawdata" of a structure reply.
inline std::string StructReply(const std::vector<Json::Value>& orgs)
{
    Json::Value raw;
    raw["result"]["code"] = 0;
    raw["result"]["msg"] = "";
    raw["orgs"] = Array(orgs);
    return Compact(raw);
}

inline std::string Notice(int subtype, const Json::Value& rawdata)
{
    Json::Value root;
    root["type"] = 15000;
    root["subtype"] = subtype;
    root["rawdata"] = rawdata;
    // The success result is only a default, added to the copy inside root: a payload with its own
    // result, such as code 5 for a refusal, keeps it.
    if (!root["rawdata"].isMember("result")) {
        root["rawdata"]["result"]["code"] = 0;
        root["rawdata"]["result"]["msg"] = "";
    }
    return Compact(root);
}

// Carries ids and a version but none of the organisation's contents, so the receiver has to
// request the structure itself.
inline std::string OrgChangedNotice(uint32_t orgid, uint32_t rootId, uint64_t version)
{
    Json::Value raw;
    raw["orgid"] = orgid;
    raw["grpid"] = rootId;
    raw["version"] = Json::UInt64(version);
    return Notice(104, raw);
}

inline Json::Value UserInfo(uint32_t uid, const std::string& realname)
{
    Json::Value u;
    u["uid"] = uid;
    u["realname"] = realname;
    u["sex"] = 1;
    // These keys are present even though their texts are empty; a test removes one to get an
    // incomplete user.
    for (const char* key : {"telphone", "email", "birthday", "fav", "remark"})
        u[key] = "";
    return u;
}

inline std::string InviteNotice(uint32_t orgid, const std::string& orgName, uint32_t grpid,
                                const std::string& grpName, uint32_t fromUid, const std::string& fromName,
                                const std::string& asName)
{
    Json::Value raw;
    raw["orginfo"]["orgid"] = orgid;
    raw["orginfo"]["name"] = orgName;
    raw["grpinfo"]["grpid"] = grpid;
    raw["grpinfo"]["name"] = grpName;
    raw["from"] = UserInfo(fromUid, fromName);
    raw["to"] = UserInfo(100, "Me");
    raw["name"] = asName;
    return Notice(106, raw);
}

} // namespace orgtest
