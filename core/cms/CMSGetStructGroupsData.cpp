/*
 * Asks for the group trees that changed since the versions the client holds, and reads them
 * without building JSON values for all the people at once. Parse first cuts the member and invite
 * lists out of the reply, then reads the small rest into organizations, where a group keeps only
 * the numbers of its lists. ForEachMember and ForEachInvite later read those lists element by
 * element from the reply text. That text is not copied, so it must stay alive and unchanged as
 * long as they are used.
 */
#include "core/cms/CMSGetStructGroupsData.h"

#include "core/base/JsonScan.h"
#include "core/base/JsonText.h"
#include "core/cms/CMSJson_p.h"

#include <algorithm>
#include <cstring>

using namespace CMSJson;

namespace {

// The places of the reply where groups and their member and invite lists lie.
enum Place {
    kElsewhere = JsonScan::Walk::kAnywhere,
    kRoot,
    kRawdata,
    kOrgList,
    kOrg,
    kGroup,
    kChildren,
    kList
};

// A walk that takes the member and invite lists of every group out of the
// reply: the rest, with each list replaced by "[N]" (N its number in `lists`),
// is small enough to read whole.
class ListCut : public JsonScan::Walk {
public:
    // m_copied marks the first character not yet taken into m_rest; it moves past each list that
    // is cut.
    ListCut(const char* reply, std::vector<CMSGetStructGroupsData::ReplyList>& lists)
        : m_reply(reply), m_copied(reply), m_lists(lists)
    {}

    bool Cut(const char* end, std::string& rest)
    {
        if (!Document(m_reply, end, kRoot))
            return false;
        // Adds what follows the last list; without any list this is the whole reply.
        m_rest.append(m_copied, end);
        rest.swap(m_rest);
        return true;
    }

protected:
    int Enter(int place, const std::string* key, const char* p, const char* end, int depth,
              const char** after) override
    {
        // Here the walk is inside a list being cut: its elements are counted, and kElsewhere keeps
        // their own contents from being counted or cut.
        if (place == kList) {
            ++m_count;
            return kElsewhere;
        }
        const bool list = key && (*key == "member" || *key == "invited") && *p == '[';
        if (place == kGroup && list) {
            // Reset for each list, because the walk started next raises it through the kList case
            // above.
            m_count = 0;
            *after = Value(p, end, kList, depth);
            if (*after) {
                m_rest.append(m_copied, p);
                // If the first group has two members and one invite, its lists become "member":[0]
                // and "invited":[1], with counts 2 and 1. An empty list is cut as well, with count
                // 0.
                m_rest += "[" + std::to_string(m_lists.size()) + "]";
                m_copied = *after;
                m_lists.push_back(
                    {static_cast<size_t>(p - m_reply), static_cast<size_t>(*after - m_reply), m_count});
            }
            return kTaken;
        }
        // Array elements have no key, so the array they lie in decides: an entry of "orgs" is an
        // organisation, an entry of "children" a group.
        if (!key)
            return place == kOrgList ? kOrg : place == kChildren ? kGroup : kElsewhere;
        if (place == kRoot && *key == "rawdata")
            return kRawdata;
        if (place == kRawdata && *key == "orgs")
            return kOrgList;
        // Despite its plural name, "groups" holds a single group object, the root of the tree.
        if (place == kOrg && *key == "groups")
            return kGroup;
        if (place == kGroup && *key == "children")
            return kChildren;
        return kElsewhere;
    }

private:
    const char* m_reply;
    const char* m_copied;
    std::vector<CMSGetStructGroupsData::ReplyList>& m_lists;
    std::string m_rest;
    size_t m_count = 0;
};

// Hands each element of one list to a function, read as JSON by one reader.
class ListElements : public JsonScan::Walk {
public:
    // Keeps a reference, so the function must outlive the walk.
    explicit ListElements(const std::function<void(const Json::Value&)>& each) : m_each(each) {}

protected:
    int Enter(int place, const std::string*, const char* p, const char* end, int depth,
              const char** after) override
    {
        if (place != kList)
            return kElsewhere;
        *after = JsonScan::SkipValue(p, end, depth);
        Json::Value element;
        // An element that does not parse is passed over, and the walk goes on with the next.
        if (*after && m_reader.Parse(p, *after, element))
            m_each(element);
        return kTaken;
    }

private:
    const std::function<void(const Json::Value&)>& m_each;
    JsonText::Reader m_reader;
};

} // namespace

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
    m_lists.clear();
    // Only the pointer is stored. For a request sent through CMSClient the text belongs to the
    // task and goes away with it.
    m_reply = reply;
    std::string rest;
    if (reply && !ListCut(reply, m_lists).Cut(reply + std::strlen(reply), rest))
        return false;
    Json::Value raw;
    // A null reply skips the cutting and is rejected here.
    const ReplyStep step = BeginParse(reply ? rest.c_str() : nullptr, raw);
    if (step != kReadKeys)
        return step == kRefused;
    const Json::Value& list = raw["orgs"];
    if (!list.isArray())
        return false;
    for (const Json::Value& item : list) {
        if (item.isNull())
            continue;
        // One unreadable organisation fails the whole reply, although those before it are already
        // in organizations.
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
    // Recorded before the short form is recognised, so an unchanged organisation appears in grpids
    // but not in organizations.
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
    // The admins must be complete before the groups are read, because IsAdminOf and MaySee consult
    // them to decide which people are shown.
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

// Reads a group and, by recursion, its children. An unreadable child fails the whole tree, while
// an unreadable member or invite is only left out.
bool CMSGetStructGroupsData::ParseGroup(const Json::Value& value, const org_t& org, group_t& group) const
{
    if (!GetUInt(value, "grpid", group.grpid) || !GetUInt(value, "pid", group.pid) ||
        !GetUInt64(value, "version", group.version) || !GetString(value, "name", group.name) ||
        !GetInt(value, "location", group.location))
        return false;
    const bool admin = IsAdminOf(org);
    const Json::Value& members = value["member"];
    group.reply_members = ReplyListOf(members);
    // A list still present as such is read at once into the vector, so a group's members are held
    // in one place or the other, not both.
    if (group.reply_members < 0 && members.isArray())
        ParseMembers(members, org, group);
    const Json::Value& invited = value["invited"];
    // Where viewing is limited, others than admins get no invites: reply_invited stays -1 and the
    // vector stays empty.
    if (org.limit_view_member == 0 || admin) {
        group.reply_invited = ReplyListOf(invited);
        if (group.reply_invited < 0 && invited.isArray()) {
            for (const Json::Value& item : invited) {
                invite_t invite;
                if (ParseInvite(item, invite))
                    group.invited.push_back(invite);
            }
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
    for (const Json::Value& item : list) {
        member_t member;
        if (ParseMember(item, member) && MaySee(org, member))
            group.members.push_back(member);
    }
}

// With viewing limited, admins {7} and user 9 signed in, members 7 and 9 are visible and 12 is
// not; user 7 would see all three.
bool CMSGetStructGroupsData::MaySee(const org_t& org, const member_t& member) const
{
    return org.limit_view_member == 0 || IsAdminOf(org) || member.uid == passport.uid ||
           std::find(org.admins.begin(), org.admins.end(), member.uid) != org.admins.end();
}

// With three lists cut, [1] gives 1, while [3], a missing key or a list of objects gives -1.
int CMSGetStructGroupsData::ReplyListOf(const Json::Value& value) const
{
    // Once the lists are cut out, every list value is the number of one.
    if (!value.isArray() || value.size() != 1 || !value[0].isUInt() || value[0].asUInt() >= m_lists.size())
        return -1;
    return static_cast<int>(value[0].asUInt());
}

void CMSGetStructGroupsData::ForEachElement(int list,
                                            const std::function<void(const Json::Value&)>& each) const
{
    // The number is valid only for the latest Parse of this object, which refills m_lists; at()
    // throws for one out of range.
    const ReplyList& where = m_lists.at(static_cast<size_t>(list));
    ListElements(each).Value(m_reply + where.begin, m_reply + where.end, kList, 1);
}

// The organisation must be the one the group belongs to, since its admins and limit decide who is
// passed on. Members from the reply are checked here because Parse did not look into their list.
void CMSGetStructGroupsData::ForEachMember(const org_t& org, const group_t& group, const MemberFn& each) const
{
    CMSOrgPeople::ForEachMember(org, group, each);
    if (group.reply_members < 0)
        return;
    ForEachElement(group.reply_members, [&](const Json::Value& item) {
        member_t member;
        if (ParseMember(item, member) && MaySee(org, member))
            each(member);
    });
}

void CMSGetStructGroupsData::ForEachInvite(const org_t& org, const group_t& group, const InviteFn& each) const
{
    CMSOrgPeople::ForEachInvite(org, group, each);
    if (group.reply_invited < 0)
        return;
    // No visibility check is needed, as ParseGroup sets reply_invited only for users who may see
    // the invites.
    ForEachElement(group.reply_invited, [&](const Json::Value& item) {
        invite_t invite;
        if (ParseInvite(item, invite))
            each(invite);
    });
}

// Gives an upper bound, not an exact number: the counts include entries that are unreadable or
// hidden by MaySee. Lists of 5 members and 2 invites add 7.
size_t CMSGetStructGroupsData::MostPeople(const group_t& group) const
{
    size_t most = CMSOrgPeople::MostPeople(group);
    for (const int list : {group.reply_members, group.reply_invited}) {
        if (list >= 0)
            most += m_lists.at(static_cast<size_t>(list)).count;
    }
    return most;
}

// Tells whether the user whose passport the request carries is an admin, not whether a given
// member is.
bool CMSGetStructGroupsData::IsAdminOf(const org_t& org) const
{
    return std::find(org.admins.begin(), org.admins.end(), passport.uid) != org.admins.end();
}
