/*
 * Registers a mobile number with its SMS code, without a passport, and receives the new uid and a
 * password text.
 */
#include "core/cms/CMSSignupData.h"

#include "core/cms/CoreGlobals.h"

#include <json/json.h>

std::string CMSSignupData::ToJson()
{
    Json::Value root = NewRequest(true, nullptr);
    Json::Value& raw = root["rawdata"];
    raw["deviceid"] = GetDeviceId();
    raw["mobile"] = mobile;
    // The number also serves as the real name, as no other name is held here.
    raw["realname"] = mobile;
    raw["validcode"] = validcode;
    raw["cuntry"] = "cn";
    raw["language"] = "zh";
    raw["app_provider"] = "davarivo";
    return root.toStyledString();
}

bool CMSSignupData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    if (step != kReadKeys)
        return step == kRefused;
    // Both keys are tested before either is stored, so a failed test leaves uid and passwd as they
    // were.
    if (!raw.isMember("uid") || !raw["passwd"].isString())
        return false;
    uid = raw["uid"].asUInt();
    passwd = raw["passwd"].asString();
    return true;
}
