/*
 * Sends the changed profile fields, converted by FieldsToJson, with the passport; Parse reads no
 * keys and accepts refusals.
 */
#include "core/cms/CMSUpdateUserInfoData.h"

#include "core/cms/CMSJson_p.h"

std::string CMSUpdateUserInfoData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["userinfo"] = CMSJson::FieldsToJson(userinfo);
    return root.toStyledString();
}

bool CMSUpdateUserInfoData::Parse(const char* reply)
{
    Json::Value raw;
    return BeginParse(reply, raw) != kRejected;
}
