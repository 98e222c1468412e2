/*
 * Asks for the passport's own uid to leave the organisation; Parse fails only when the reply is
 * rejected.
 */
#include "core/cms/CMSQuitOrgData.h"

#include <json/json.h>

std::string CMSQuitOrgData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["orgid"] = orgid;
    root["rawdata"]["uid"] = passport.uid;
    return root.toStyledString();
}

bool CMSQuitOrgData::Parse(const char* reply)
{
    Json::Value raw;
    return BeginParse(reply, raw) != kRejected;
}
