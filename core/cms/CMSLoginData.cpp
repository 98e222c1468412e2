/*
 * Signs in by mobile number and unpacks the reply. Only the passport is required; organisation
 * versions, profile and allocations are taken as far as they can be read.
 */
#include "core/cms/CMSLoginData.h"

#include "core/cms/CMSJson_p.h"
#include "core/cms/CoreGlobals.h"

std::string CMSLoginData::ToJson()
{
    Json::Value root = NewRequest(true, nullptr);
    Json::Value& raw = root["rawdata"];
    raw["deviceid"] = GetDeviceId();
    raw["mobile"] = mobile;
    // The password digest wins when both are set; the SMS code is sent only without one.
    if (!passwd.empty())
        raw["passwd"] = passwd;
    else
        raw["validcode"] = validcode;
    raw["cuntry"] = "cn";
    raw["language"] = "zh";
    raw["app_provider"] = "davarivo";
    return root.toStyledString();
}

bool CMSLoginData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    if (step != kReadKeys)
        return step == kRefused;
    // Organisation versions are read before the passport test, so orgs may be filled even when
    // Parse returns false.
    ParseOrgs(raw);
    if (!ParsePassport(raw["passport"], passport))
        return false;
    ParseUserInfo(raw["userinfo"], userinfo);
    // Set after ParseUserInfo, so the number used to sign in replaces whatever that call left.
    userinfo.mobile = mobile;
    ParseAllocations(raw);
    return true;
}

void CMSLoginData::ParseOrgs(const Json::Value& raw)
{
    const Json::Value& list = raw["orgs"];
    if (!list.isArray())
        return;
    // An entry lacking either number is skipped, and a repeated grpid keeps its last version.
    for (const Json::Value& item : list) {
        uint32_t grpid = 0;
        uint64_t version = 0;
        if (CMSJson::GetUInt(item, "grpid", grpid) && CMSJson::GetUInt64(item, "version", version))
            orgs[grpid] = version;
    }
}

void CMSLoginData::ParseAllocations(const Json::Value& raw)
{
    const Json::Value& list = CMSJson::Member(raw["provisioninfo"], "allocations");
    if (!list.isArray())
        return;
    for (const Json::Value& item : list) {
        allocation_t allocation;
        if (ParseAllocation(item, allocation))
            allocations.push_back(allocation);
    }
}
