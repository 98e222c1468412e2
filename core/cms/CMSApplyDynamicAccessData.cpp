/*
 * Asks for a code of length 6 by SMS for the given number and takes validid and expires from an
 * accepted reply.
 */
#include "core/cms/CMSApplyDynamicAccessData.h"

#include "core/cms/CoreGlobals.h"

#include <json/json.h>

std::string CMSApplyDynamicAccessData::ToJson()
{
    Json::Value root = NewRequest(false, nullptr);
    Json::Value& raw = root["rawdata"];
    raw["deviceid"] = GetDeviceId();
    raw["mobile"] = mobile;
    raw["country"] = "cn";
    raw["type"] = "SMS";
    raw["codelen"] = 6;
    return root.toStyledString();
}

bool CMSApplyDynamicAccessData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    // A refusal ends here as a usable reply, with validid and expires left as they were.
    if (step != kReadKeys)
        return step == kRefused;
    if (!raw.isMember("validid") || !raw.isMember("expires"))
        return false;
    validid = raw["validid"].asInt();
    expires = raw["expires"].asInt();
    return true;
}
