/*
 * Sends the passport, number and code; the reply is read only for its result, so a refusal also
 * parses as true.
 */
#include "core/cms/CMSChangeMobileData.h"

#include <json/json.h>

std::string CMSChangeMobileData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["validcode"] = validcode;
    root["rawdata"]["mobile"] = mobile;
    return root.toStyledString();
}

bool CMSChangeMobileData::Parse(const char* reply)
{
    Json::Value raw;
    return BeginParse(reply, raw) != kRejected;
}
