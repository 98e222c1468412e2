/*
 * Requests one profile by uid and fills userinfo from the reply.
 */
#include "core/cms/CMSGetUserInfoData.h"

#include <json/json.h>

std::string CMSGetUserInfoData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["uid"] = uid;
    return root.toStyledString();
}

bool CMSGetUserInfoData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    // A refused reply counts as parsed and leaves userinfo as it was.
    if (step != kReadKeys)
        return step == kRefused;
    // The mobile comes from the reply's top level, outside the "userinfo" object.
    userinfo.mobile = ParseMobile(raw);
    // An incomplete profile keeps what was read before the gap.
    ParseUserInfo(raw["userinfo"], userinfo);
    return true;
}
