/*
 * Sends the user's answer to an invitation under the passport; the reply is read only for its
 * result, so a refusal also parses as true.
 */
#include "core/cms/CMSConfirmInviteData.h"

#include <json/json.h>

std::string CMSConfirmInviteData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    Json::Value& raw = root["rawdata"];
    raw["grpid"] = grpid;
    raw["name"] = name;
    raw["agree"] = agree;
    return root.toStyledString();
}

bool CMSConfirmInviteData::Parse(const char* reply)
{
    Json::Value raw;
    return BeginParse(reply, raw) != kRejected;
}
