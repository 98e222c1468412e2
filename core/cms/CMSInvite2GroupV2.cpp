/*
 * Unpacks an invitation notice into the organisation, the group, the two users and the invited
 * member's details. Parse guards the reading against JSON exceptions, and ParseKeys decides which
 * keys are required.
 */
#include "core/cms/CMSInvite2GroupV2.h"

#include "core/base/JsonText.h"
#include "core/cms/CMSJson_p.h"

using namespace CMSJson;

bool CMSInvite2GroupV2::Parse(const char* notice)
{
    try {
        Json::Value raw;
        const ReplyStep step = BeginParse(notice, raw);
        if (step != kReadKeys)
            return step == kRefused;
        return ParseKeys(raw);
    } catch (const Json::Exception&) {
        // A malformed notice must not end the IM dispatch thread.
        return false;
    }
}

bool CMSInvite2GroupV2::ParseKeys(const Json::Value& raw)
{
    // Organisation and group keys are optional: one that is missing or of another kind keeps the
    // field's earlier value.
    const Json::Value& org = raw["orginfo"];
    GetUInt(org, "grpid", orginfo.grpid);
    GetUInt(org, "orgid", orginfo.orgid);
    GetUInt(org, "creator_mid", orginfo.creator_mid);
    GetUInt(org, "creator_uid", orginfo.creator_uid);
    GetString(org, "name", orginfo.name);
    GetInt(org, "invite_flag", orginfo.invite_flag);
    GetInt(org, "open_mobile", orginfo.open_mobile);
    GetInt(org, "type", orginfo.type);
    GetInt(org, "limit_view_member", orginfo.limit_view_member);
    const Json::Value& grp = raw["grpinfo"];
    GetUInt(grp, "grpid", grpinfo.grpid);
    GetUInt(grp, "pid", grpinfo.pid);
    GetUInt64(grp, "version", grpinfo.version);
    GetString(grp, "name", grpinfo.name);
    GetInt(grp, "location", grpinfo.location);
    // Both users and the name are required; on false, orginfo and grpinfo may already be filled.
    if (!ParseUserInfo(raw["from"], from) || !ParseUserInfo(raw["to"], to) || !GetString(raw, "name", name))
        return false;
    // The context arrives as JSON text inside a string, hence the second parse; unreadable text
    // leaves context unchanged and the notice still counts.
    std::string text;
    Json::Value details;
    if (GetString(raw, "context", text) && JsonText::Parse(text, details))
        ParseMemberContext(details, context);
    return true;
}
