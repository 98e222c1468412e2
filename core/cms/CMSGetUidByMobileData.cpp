/*
 * Asks for the user behind a mobile number; Parse succeeds on a refused reply too, so true alone
 * does not mean uid was read.
 */
#include "core/cms/CMSGetUidByMobileData.h"

#include "core/cms/CMSJson_p.h"

std::string CMSGetUidByMobileData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["mobile"] = mobile;
    return root.toStyledString();
}

bool CMSGetUidByMobileData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    if (step != kReadKeys)
        return step == kRefused;
    // uid is stored before realname is tested, so a false result can leave uid set.
    return CMSJson::GetUInt(raw, "uid", uid) && CMSJson::GetString(raw, "realname", realname);
}
