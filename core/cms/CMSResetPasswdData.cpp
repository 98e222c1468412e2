/*
 * Sends the new digest with the passport; a refused reply still parses, since only kRejected
 * fails.
 */
#include "core/cms/CMSResetPasswdData.h"

#include <json/json.h>

std::string CMSResetPasswdData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["passwd"] = passwd;
    return root.toStyledString();
}

bool CMSResetPasswdData::Parse(const char* reply)
{
    Json::Value raw;
    return BeginParse(reply, raw) != kRejected;
}
