/*
 * Sends a number without a passport and reads back exists; since a refusal also parses as true,
 * exists counts only when result_code is 0.
 */
#include "core/cms/CMSCheckMobileData.h"

#include <json/json.h>

std::string CMSCheckMobileData::ToJson()
{
    Json::Value root = NewRequest(false, nullptr);
    root["rawdata"]["mobile"] = mobile;
    return root.toStyledString();
}

bool CMSCheckMobileData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    if (step != kReadKeys)
        return step == kRefused;
    if (!raw.isMember("exists"))
        return false;
    exists = raw["exists"].asInt();
    return true;
}
