// The readers and writers of the records shared by the requests.
#include "core/cms/CMSData.h"

#include "core/base/JsonText.h"
#include "core/cms/CMSJson_p.h"

using namespace CMSJson;

// The reads are chained with &&, so the first failure ends them and the fields before it are
// already filled. Use the record only when the result is true; the same holds for the other
// readers here that return bool.
bool CMSData::ParsePassport(const Json::Value& value, passport_t& passport)
{
    return GetUInt(value, "uid", passport.uid) && GetString(value, "token", passport.token) &&
           GetUInt64(value, "expires", passport.expires);
}

// The mobile field of userinfo_t is not read here; a caller that needs it has to fill it
// separately.
bool CMSData::ParseUserInfo(const Json::Value& value, userinfo_t& info)
{
    return GetUInt(value, "uid", info.uid) && GetString(value, "realname", info.realname) &&
           GetInt(value, "sex", info.sex) && GetString(value, "telphone", info.telphone) &&
           GetString(value, "email", info.email) && GetString(value, "birthday", info.birthday) &&
           GetString(value, "fav", info.fav) && GetString(value, "remark", info.remark);
}

// One failed read rejects the whole member, so callers going through a list can drop that entry
// and carry on with the next.
bool CMSData::ParseMember(const Json::Value& value, member_t& m)
{
    return GetUInt(value, "mid", m.mid) && GetString(value, "mobile", m.mobile) &&
           GetString(value, "name", m.name) && GetInt(value, "sex", m.sex) &&
           GetString(value, "telphone", m.telphone) && GetString(value, "email", m.email) &&
           GetString(value, "position", m.position) && GetString(value, "custom_data", m.custom_data) &&
           GetUInt(value, "orgid", m.orgid) && GetInt(value, "location", m.location) &&
           GetInt(value, "open_mobile", m.open_mobile) && GetUInt(value, "uid", m.uid) &&
           GetString(value, "udata_realname", m.udata_realname) && GetInt(value, "udata_sex", m.udata_sex);
}

// Results are ignored on purpose of leniency: a context with only some of its fields is accepted,
// and ParseInvite does not fail over it.
void CMSData::ParseMemberContext(const Json::Value& value, member_context_t& context)
{
    GetInt(value, "location", context.location);
    GetString(value, "telphone", context.telphone);
    GetString(value, "email", context.email);
    GetString(value, "position", context.position);
    GetInt(value, "open_mobile", context.open_mobile);
}

// Writes the same five keys that ParseMemberContext reads, as an object and not as the text that
// ParseInvite unpacks.
Json::Value CMSData::MemberContextToJson(const member_context_t& context)
{
    Json::Value value(Json::objectValue);
    value["email"] = context.email;
    value["telphone"] = context.telphone;
    value["position"] = context.position;
    value["open_mobile"] = context.open_mobile;
    value["location"] = context.location;
    return value;
}

bool CMSData::ParseInvite(const Json::Value& value, invite_t& invite)
{
    std::string context;
    if (value.isNull() || !GetUInt(value, "inviteid", invite.inviteid) ||
        !GetUInt(value, "orgid", invite.orgid) || !GetUInt(value, "grpid", invite.grpid) ||
        !GetUInt(value, "fromuid", invite.fromuid) || !GetUInt(value, "touid", invite.touid) ||
        !GetString(value, "mobile", invite.mobile) || !GetString(value, "name", invite.name) ||
        !GetString(value, "context", context))
        return false;
    // "context" is a string that itself holds JSON, so it needs a second parse: the text
    // {"location":2} sets context.location to 2. Text that does not parse rejects the invite.
    Json::Value details;
    if (!JsonText::Parse(context, details))
        return false;
    ParseMemberContext(details, invite.context);
    return true;
}

bool CMSData::ParseAllocation(const Json::Value& value, allocation_t& allocation)
{
    if (!GetInt(value, "expiration", allocation.expiration) || !GetString(value, "host", allocation.host) ||
        !GetInt(value, "port", allocation.port) || !GetString(value, "protocal", allocation.protocal) ||
        !GetString(value, "resource_type", allocation.resource_type))
        return false;
    // Attributes are optional: without an array the allocation is still good.
    const Json::Value& attributes = value["attributes"];
    if (!attributes.isArray())
        return true;
    for (const Json::Value& item : attributes) {
        std::string name;
        std::string text;
        // Entries lacking a readable name or value are skipped, and of two entries with the same
        // name the later one wins.
        if (GetString(item, "name", name) && GetString(item, "value", text))
            allocation.attributes[name] = text;
    }
    return true;
}
