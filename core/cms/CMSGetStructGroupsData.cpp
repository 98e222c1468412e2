#include "core/cms/CMSGetStructGroupsData.h"

#include "core/cms/CMSJson_p.h"

#include <algorithm>

using namespace CMSJson;

std::string CMSGetStructGroupsData::ToJson()
{
    Json::Value root = NewRequest(false, &passport);
    Json::Value list(Json::arrayValue);
    for (const auto& [grpid, version] : orgs) {
        Json::Value item(Json::objectValue);
        item["grpid"] = grpid;
        item["version"] = Json::UInt64(version);
        list.append(item);
    }
    // The server expects one empty array inside when the client holds nothing.
    if (orgs.empty())
        list.append(Json::Value(Json::arrayValue));
    root["rawdata"]["orgs"] = list;
    root["rawdata"]["part_update"] = part_update;
    return root.toStyledString();
}

bool CMSGetStructGroupsData::Parse(const char* reply)
{
    organizations.clear();
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    if (step != kReadKeys)
        return step == kRefused;
    const Json::Value& list = raw["orgs"];
    if (!list.isArray())
        return false;
    for (const Json::Value& item : list) {
        if (item.isNull())
            continue;
        if (!ParseOrg(item))
            return false;
    }
    return true;
}

bool CMSGetStructGroupsData::ParseOrg(const Json::Value& value)
{
    org_t org;
    if (!GetUInt(value, "grpid", org.grpid))
        return false;
    grpids.insert(org.grpid);
    if (!GetUInt(value, "orgid", org.orgid) || !GetUInt64(value, "version", org.version))
        return false;
    // Only the three keys: unchanged since the version the client sent.
    if (value.size() == 3)
        return true;
    if (!GetUInt(value, "creator_mid", org.creator_mid) || !GetUInt(value, "creator_uid", org.creator_uid) ||
        !GetString(value, "name", org.name) || !GetInt(value, "invite_flag", org.invite_flag) ||
        !GetInt(value, "open_mobile", org.open_mobile) || !GetInt(value, "type", org.type) ||
        !GetInt(value, "limit_view_member", org.limit_view_member))
        return false;
    const Json::Value& admins = value["admins"];
    if (admins.isArray()) {
        for (const Json::Value& admin : admins) {
            if (!admin.isUInt())
                return false;
            org.admins.push_back(admin.asUInt());
        }
    }
    if (!value.isMember("groups") || !ParseGroup(value["groups"], org, org.group))
        return false;
    organizations.push_back(org);
    return true;
}

bool CMSGetStructGroupsData::ParseGroup(const Json::Value& value, const org_t& org, group_t& group) const
{
    if (!GetUInt(value, "grpid", group.grpid) || !GetUInt(value, "pid", group.pid) ||
        !GetUInt64(value, "version", group.version) || !GetString(value, "name", group.name) ||
        !GetInt(value, "location", group.location))
        return false;
    const bool admin = IsAdminOf(org);
    const Json::Value& members = value["member"];
    if (members.isArray())
        ParseMembers(members, org, group);
    const Json::Value& invited = value["invited"];
    if (invited.isArray() && (org.limit_view_member == 0 || admin)) {
        for (const Json::Value& item : invited) {
            invite_t invite;
            if (ParseInvite(item, invite))
                group.invited.push_back(invite);
        }
    }
    const Json::Value& children = value["children"];
    if (children.isArray()) {
        for (const Json::Value& item : children) {
            group_t child;
            if (!ParseGroup(item, org, child))
                return false;
            group.children.push_back(child);
        }
    }
    return true;
}

void CMSGetStructGroupsData::ParseMembers(const Json::Value& list, const org_t& org, group_t& group) const
{
    const bool admin = IsAdminOf(org);
    for (const Json::Value& item : list) {
        member_t member;
        if (!ParseMember(item, member))
            continue;
        const bool visible = admin || org.limit_view_member == 0 || member.uid == passport.uid ||
                             std::find(org.admins.begin(), org.admins.end(), member.uid) != org.admins.end();
        if (visible)
            group.members.push_back(member);
    }
}

bool CMSGetStructGroupsData::IsAdminOf(const org_t& org) const
{
    return std::find(org.admins.begin(), org.admins.end(), passport.uid) != org.admins.end();
}
