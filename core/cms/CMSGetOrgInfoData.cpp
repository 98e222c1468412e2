/*
 * Asks for one organisation by orgid under the passport. Parse keeps nothing of the answer beyond
 * the result: it prints "orginfo" to standard output, and a reply without that key is rejected.
 */
#include "core/cms/CMSGetOrgInfoData.h"

#include <json/json.h>

#include <cstdio>

std::string CMSGetOrgInfoData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["orgid"] = orgid;
    return root.toStyledString();
}

bool CMSGetOrgInfoData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    if (step != kReadKeys)
        return step == kRefused;
    if (!raw.isMember("orginfo"))
        return false;
    const std::string text = "orginfo: \n" + raw["orginfo"].toStyledString() + "\n";
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return true;
}
