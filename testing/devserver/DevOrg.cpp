/*
 * Keeps an organisation in memory: groups by grpid, members by member id, and in each group the
 * ids of its members. The tree is not stored as such: childrenOf derives it from the parent ids,
 * in the order of m_order. Public methods take the mutex, which is not recursive, so they must not
 * call one another; the private helpers expect it to be held already. load or found comes first,
 * since structure needs a root group, and later edits go through changed, which raises the
 * versions.
 */
#include "testing/devserver/DevOrg.h"

#include "testing/company/LargeCompany.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevSeed.h"

#include <algorithm>

namespace devserver {

namespace {

// Returned by invite and answerInvite when the grpid is unknown.
constexpr int kGroupMissing = -22007;
// Returned by answerInvite when no invite to that user waits in the group.
constexpr int kInviteInvalid = -22012;

std::string Telephone(uint32_t uid)
{
    // Adding 10000 and cutting the first digit keeps leading zeros: uid 100001 gives 1, then
    // 10001, then 0001, so 010-66880001. Uids that differ by a multiple of 10000 share a number.
    return "010-6688" + std::to_string(uid % 10000 + 10000).substr(1);
}

} // namespace

// Meant for a fresh object: nothing is cleared, so a second load would list the groups twice in
// m_order and add the people again under new member ids. The versions stay as they are.
void DevOrg::load(const Seed& seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_orgid = seed.orgid;
    m_name = seed.orgName;
    m_admins = seed.orgAdmins;
    for (const SeedDepartment& d : seed.departments) {
        Group& group = m_groups[d.grpid];
        group.grpid = d.grpid;
        group.pid = d.parent;
        group.name = d.name;
        m_order.push_back(d.grpid);
        // Parent 0 marks the root; if several departments had it, the last would win.
        if (d.parent == 0)
            m_root = d.grpid;
    }
    // Comes after the departments, because addMember needs the group to exist. The email is set
    // through the returned reference, as addMember has no parameter for it.
    for (const SeedPerson& p : seed.people)
        addMember(p.grpid, p.uid, p.name, p.mobile, p.sex, p.position).email =
            std::string(p.handle) + "@xinghe.example";
}

void DevOrg::found(uint32_t orgid, uint32_t rootGroup, uint32_t firstMid, const std::string& name,
                   uint32_t founder, const std::string& founderName, const std::string& mobile)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_orgid = orgid;
    // Has to be set before addMember below, which takes the founder's member id from it.
    m_nextMid = firstMid;
    m_root = rootGroup;
    m_name = name;
    m_admins = {founder};
    // The root's pid keeps its default of 0, which no real parent group has.
    Group& root = m_groups[rootGroup];
    root.grpid = rootGroup;
    root.name = name;
    m_order.push_back(rootGroup);
    addMember(rootGroup, founder, founderName, mobile, 0, std::string());
}

DevOrg::Member& DevOrg::addMember(uint32_t grpid, uint32_t uid, const std::string& name,
                                  const std::string& mobile, int sex, const std::string& position)
{
    // The record is stored under the id it carries, so the counter may rise only after the lookup.
    // References into a std::map survive later insertions, which lets the caller go on filling the
    // returned record.
    Member& m = m_members[m_nextMid];
    m.mid = m_nextMid++;
    m.uid = uid;
    m.name = name;
    m.mobile = mobile;
    m.sex = sex;
    m.telephone = Telephone(uid);
    m.position = position;
    // An unknown grpid would create a blank group here that m_order does not hold, so no parent
    // would list it or its member.
    m_groups[grpid].mids.push_back(m.mid);
    return m;
}

void DevOrg::addCompany(const ovtest::LargeCompany& company)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Departments go in before people, for addMember appends each person to a group that must
    // already be there. The people get no email.
    for (const ovtest::CompanyDepartment& d : company.departments()) {
        Group& group = m_groups[d.grpid];
        group.grpid = d.grpid;
        group.pid = d.parent;
        group.name = d.name;
        m_order.push_back(d.grpid);
    }
    for (int i = 0; i < company.size(); ++i) {
        const ovtest::CompanyPerson p = company.person(i);
        addMember(p.grpid, p.uid, p.name, p.mobile, p.sex, p.position);
    }
}

uint32_t DevOrg::orgid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_orgid;
}

std::string DevOrg::name() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_name;
}

uint32_t DevOrg::rootGroup() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_root;
}

uint64_t DevOrg::version() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

bool DevOrg::hasMember(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Member ids start at 1 or above, which leaves 0 free to mean that midOf found nobody.
    return midOf(uid) != 0;
}

bool DevOrg::isAdmin(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_admins.begin(), m_admins.end(), uid) != m_admins.end();
}

std::vector<uint32_t> DevOrg::memberUids() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> uids;
    for (const auto& m : m_members)
        if (m.second.uid != 0)
            uids.push_back(m.second.uid);
    return uids;
}

bool DevOrg::hasGroup(uint32_t grpid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groups.count(grpid) > 0;
}

// Walks the tree with a stack instead of recursion, so the last child is visited first: for group
// 1 with children 2 and 3 the users come from 1, then 3, then 2. An unknown grpid gives an empty
// list. The parent ids must not form a loop, or the walk would not end.
std::vector<uint32_t> DevOrg::groupUids(uint32_t grpid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> uids;
    std::vector<uint32_t> pending{grpid};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        auto group = m_groups.find(id);
        if (group == m_groups.end())
            continue;
        for (uint32_t mid : group->second.mids) {
            const uint32_t uid = m_members.at(mid).uid;
            // A person may belong to several groups of the branch but is listed once.
            if (std::find(uids.begin(), uids.end(), uid) == uids.end())
                uids.push_back(uid);
        }
        for (uint32_t child : childrenOf(id))
            pending.push_back(child);
    }
    return uids;
}

std::string DevOrg::groupName(uint32_t grpid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto group = m_groups.find(grpid);
    return group == m_groups.end() ? std::string() : group->second.name;
}

// realName is called while the mutex is held, so it must not call back into this organisation.
// Before load or found there is no root group, and the lookup of m_root throws.
Json::Value DevOrg::structure(const NameOf& realName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value org(Json::objectValue);
    org["grpid"] = m_root;
    org["orgid"] = m_orgid;
    org["version"] = Json::UInt64(m_version);
    org["creator_mid"] = 1u;
    // The first administrator stands as the creator; once the last one has quit this is 0.
    org["creator_uid"] = m_admins.empty() ? 0u : m_admins.front();
    org["name"] = m_name;
    org["invite_flag"] = 1;
    org["open_mobile"] = 1;
    org["type"] = 0;
    org["limit_view_member"] = 0;
    org["admins"] = Json::Value(Json::arrayValue);
    for (uint32_t admin : m_admins)
        org["admins"].append(admin);
    org["groups"] = groupJson(m_groups.at(m_root), realName);
    return org;
}

Json::Value DevOrg::info() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value org(Json::objectValue);
    org["grpid"] = m_root;
    org["orgid"] = m_orgid;
    org["creator_mid"] = 1u;
    org["creator_uid"] = m_admins.empty() ? 0u : m_admins.front();
    org["name"] = m_name;
    org["invite_flag"] = 1;
    org["open_mobile"] = 1;
    org["type"] = 0;
    org["limit_view_member"] = 0;
    org["version"] = Json::UInt64(m_version);
    return org;
}

Json::Value DevOrg::groupInfo(uint32_t grpid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value info(Json::objectValue);
    auto it = m_groups.find(grpid);
    // An unknown group gives an empty object, not null.
    if (it == m_groups.end())
        return info;
    info["grpid"] = it->second.grpid;
    info["pid"] = it->second.pid;
    info["version"] = Json::UInt64(it->second.version);
    info["name"] = it->second.name;
    info["location"] = 0;
    return info;
}

// Members may edit their own record and administrators anyone's; the actor is checked before a
// field is touched. Keys that are missing or not strings leave the old value, while an empty
// string replaces it.
int DevOrg::updateMember(uint32_t actor, uint32_t uid, const Json::Value& fields)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t mid = midOf(uid);
    const bool admin = std::find(m_admins.begin(), m_admins.end(), actor) != m_admins.end();
    // The object check also guards the lookups below, since jsoncpp refuses a key lookup on a
    // value such as a number or an array.
    if (mid == 0 || !fields.isObject() || (actor != uid && !admin))
        return kParameterError;
    Member& m = m_members[mid];
    const std::pair<const char*, std::string*> texts[] = {
        {"name", &m.name}, {"email", &m.email}, {"telphone", &m.telephone}, {"custom_data", &m.customData}};
    for (const auto& text : texts)
        if (fields[text.first].isString())
            *text.second = fields[text.first].asString();
    // The record is shown inside each group that lists it, so all of those get a new version. A
    // member of two groups raises the organisation's version by 2.
    for (auto& group : m_groups)
        if (std::find(group.second.mids.begin(), group.second.mids.end(), mid) != group.second.mids.end())
            changed(group.second);
    return 0;
}

int DevOrg::quit(uint32_t uid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t mid = midOf(uid);
    if (mid == 0)
        return kParameterError;
    // The id must leave the groups before the record is erased: groupUids and groupJson look
    // member ids up with at(), which throws on one that has no record.
    for (auto& group : m_groups) {
        auto& mids = group.second.mids;
        auto it = std::find(mids.begin(), mids.end(), mid);
        if (it != mids.end()) {
            mids.erase(it);
            changed(group.second);
        }
    }
    m_members.erase(mid);
    m_admins.erase(std::remove(m_admins.begin(), m_admins.end(), uid), m_admins.end());
    return 0;
}

// The inviter has to belong to the organisation, though not to this group. The invited user may
// already be a member elsewhere in it; being in this very group is what gets refused.
int DevOrg::invite(uint32_t from, uint32_t to, uint32_t grpid, const Json::Value& rawdata)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto group = m_groups.find(grpid);
    if (group == m_groups.end())
        return kGroupMissing;
    if (midOf(from) == 0 || to == 0)
        return kParameterError;
    const uint32_t mid = midOf(to);
    auto& mids = group->second.mids;
    if (mid != 0 && std::find(mids.begin(), mids.end(), mid) != mids.end())
        return kParameterError;
    Invite invite;
    invite.inviteid = m_nextInvite++;
    invite.from = from;
    invite.to = to;
    invite.mobile = rawdata["mobile"].isString() ? rawdata["mobile"].asString() : std::string();
    invite.name = rawdata["name"].isString() ? rawdata["name"].asString() : std::string();
    // A context that is not an object becomes an empty one, so answerInvite can look up its keys
    // and groupJson writes it as {}.
    invite.context = rawdata["context"].isObject() ? rawdata["context"] : Json::Value(Json::objectValue);
    group->second.invites.push_back(invite);
    changed(group->second);
    return 0;
}

// Takes the oldest waiting invite of that user in the group. Agreeing and declining both use it up
// and raise the versions, as the list of invites changes either way.
int DevOrg::answerInvite(uint32_t to, uint32_t grpid, bool agree, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto group = m_groups.find(grpid);
    if (group == m_groups.end())
        return kGroupMissing;
    auto& invites = group->second.invites;
    auto it = std::find_if(invites.begin(), invites.end(), [&](const Invite& i) { return i.to == to; });
    if (it == invites.end())
        return kInviteInvalid;
    // Copied because the erase destroys the element, while its fields are still needed for the new
    // member.
    const Invite invite = *it;
    invites.erase(it);
    if (agree) {
        uint32_t mid = midOf(to);
        // Someone who is already a member through another group keeps that record, and the name
        // and the invite's details are ignored; just the id is added to this group.
        if (mid == 0) {
            Member& m = m_members[m_nextMid];
            m.mid = mid = m_nextMid++;
            m.uid = to;
            // The name given with the answer goes before the one the inviter wrote.
            m.name = name.empty() ? invite.name : name;
            m.mobile = invite.mobile;
            // A key absent from the context reads as null, which jsoncpp turns into an empty
            // string.
            m.email = invite.context["email"].asString();
            m.telephone = invite.context["telphone"].asString();
            m.position = invite.context["position"].asString();
        }
        group->second.mids.push_back(mid);
    }
    changed(group->second);
    return 0;
}

void DevOrg::withdrawInvites(uint32_t grpid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto group = m_groups.find(grpid);
    // With nothing to withdraw the versions stay put, so clients see no change.
    if (group == m_groups.end() || group->second.invites.empty())
        return;
    group->second.invites.clear();
    changed(group->second);
}

// Calls itself for the child groups, so one call on the root yields the whole tree.
Json::Value DevOrg::groupJson(const Group& group, const NameOf& realName) const
{
    Json::Value g(Json::objectValue);
    g["grpid"] = group.grpid;
    g["pid"] = group.pid;
    g["version"] = Json::UInt64(group.version);
    g["name"] = group.name;
    g["location"] = 0;
    g["member"] = Json::Value(Json::arrayValue);
    for (uint32_t mid : group.mids)
        g["member"].append(memberJson(m_members.at(mid), realName));
    g["invited"] = Json::Value(Json::arrayValue);
    for (const Invite& invite : group.invites) {
        Json::Value i(Json::objectValue);
        i["inviteid"] = invite.inviteid;
        i["orgid"] = m_orgid;
        i["grpid"] = group.grpid;
        i["fromuid"] = invite.from;
        i["touid"] = invite.to;
        i["mobile"] = invite.mobile;
        i["name"] = invite.name;
        // Sent as a string holding JSON text, not as a nested object.
        i["context"] = Compact(invite.context);
        g["invited"].append(i);
    }
    g["children"] = Json::Value(Json::arrayValue);
    for (uint32_t child : childrenOf(group.grpid))
        g["children"].append(groupJson(m_groups.at(child), realName));
    return g;
}

Json::Value DevOrg::memberJson(const Member& member, const NameOf& realName) const
{
    Json::Value m(Json::objectValue);
    m["mid"] = member.mid;
    m["mobile"] = member.mobile;
    m["name"] = member.name;
    m["sex"] = member.sex;
    m["telphone"] = member.telephone;
    m["email"] = member.email;
    m["position"] = member.position;
    m["custom_data"] = member.customData;
    m["orgid"] = m_orgid;
    m["location"] = 0;
    m["open_mobile"] = 1;
    m["uid"] = member.uid;
    // The name as a user falls back to the name in the organisation when there is no realName
    // function or it returns an empty string.
    const std::string real = realName ? realName(member.uid) : std::string();
    m["udata_realname"] = real.empty() ? member.name : real;
    m["udata_sex"] = member.sex;
    return m;
}

// Scans m_order, so siblings keep the order in which they were added. Each id there must have an
// entry in m_groups, or at() throws.
std::vector<uint32_t> DevOrg::childrenOf(uint32_t grpid) const
{
    std::vector<uint32_t> children;
    for (uint32_t id : m_order)
        if (m_groups.at(id).pid == grpid)
            children.push_back(id);
    return children;
}

// Returns 0 for no member. Uid 0 matches nobody, even a record whose uid was left at 0.
uint32_t DevOrg::midOf(uint32_t uid) const
{
    for (const auto& m : m_members)
        if (uid != 0 && m.second.uid == uid)
            return m.first;
    return 0;
}

// Raises the group's version and the organisation's together; parent groups keep theirs.
void DevOrg::changed(Group& group)
{
    ++group.version;
    ++m_version;
}

} // namespace devserver
