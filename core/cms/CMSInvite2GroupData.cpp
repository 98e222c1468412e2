/*
 * Sends an invitee's identity, contact details and target group, then reads back a status.
 */
#include "core/cms/CMSInvite2GroupData.h"

#include <json/json.h>

std::string CMSInvite2GroupData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    Json::Value& raw = root["rawdata"];
    raw["uid"] = invitee.uid;
    raw["mobile"] = invitee.mobile;
    raw["name"] = invitee.name;
    raw["location"] = 0;
    raw["grpid"] = grpid;
    raw["sync"] = 0;
    // The invitee's own location travels in this nested context, while the outer "location" is
    // always 0.
    member_context_t context;
    context.location = invitee.location;
    context.telphone = invitee.telphone;
    context.email = invitee.email;
    context.position = invitee.position;
    context.open_mobile = invitee.open_mobile;
    raw["context"] = MemberContextToJson(context);
    return root.toStyledString();
}

bool CMSInvite2GroupData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    // A refused reply returns true with status untouched, so true does not prove that a status
    // came.
    if (step != kReadKeys)
        return step == kRefused;
    if (!raw.isMember("status"))
        return false;
    status = raw["status"].asInt();
    return true;
}
