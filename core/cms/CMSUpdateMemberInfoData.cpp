#include "core/cms/CMSUpdateMemberInfoData.h"

#include "core/cms/CMSJson_p.h"

std::string CMSUpdateMemberInfoData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    root["rawdata"]["orgid"] = orgid;
    Json::Value fields = CMSJson::FieldsToJson(memberinfo);
    // The member's uid is always the number, whatever the map holds.
    fields["uid"] = uid;
    root["rawdata"]["memberinfo"] = fields;
    return root.toStyledString();
}

bool CMSUpdateMemberInfoData::Parse(const char* reply)
{
    Json::Value raw;
    return BeginParse(reply, raw) != kRejected;
}
