// The organisation requests of the development management server and the
// notices that tell the members about changes.
#include "testing/devserver/DevCms.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevOrgs.h"

#include <algorithm>
#include <map>
#include <optional>

namespace devserver {

using ovtest::FakeCmsServer;
using ovtest::HttpReply;

namespace {

// inviteMember's code for an unknown user (the request is refused with -4).
constexpr int kNoSuchUser = -4;
// A group that no organisation has.
constexpr int kGroupMissing = -22007;

// Wraps a payload as the JSON text that m_notify sends. raw is taken by value, so the success
// result goes into this copy and the caller's object stays as it was.
std::string Notice(int subtype, Json::Value raw)
{
    raw["result"]["code"] = 0;
    raw["result"]["msg"] = "";
    Json::Value root(Json::objectValue);
    root["type"] = 15000;
    root["subtype"] = subtype;
    root["rawdata"] = raw;
    return Compact(root);
}

Json::Value NoticeUser(uint32_t uid, const std::string& name)
{
    Json::Value u(Json::objectValue);
    u["uid"] = uid;
    u["realname"] = name;
    u["sex"] = 0;
    for (const char* key : {"telphone", "email", "birthday", "fav", "remark"})
        u[key] = "";
    return u;
}

// Reads a number the client may have left out. A missing key, a text or a negative number gives 0,
// so the callers look up 0 instead of meeting a JSON conversion error.
uint32_t UInt(const Json::Value& raw, const char* key)
{
    return raw[key].isUInt() ? raw[key].asUInt() : 0;
}

} // namespace

HttpReply DevCms::orgInfo(const Json::Value& raw)
{
    const DevOrg* org = m_orgs.byId(UInt(raw, "orgid"));
    if (!org)
        return FakeCmsServer::Refusal(-22007, "no such organisation");
    Json::Value reply(Json::objectValue);
    reply["orginfo"] = org->info();
    return Reply(0, reply);
}

// Every organisation of the user: unchanged where the client holds its
// version, else its whole structure. One the client holds but the user left
// is not listed, and the client drops it. A partial update (the request a
// change notice caused) answers for the organisations it names alone, so that
// the others the client holds are not sent and stored again.
HttpReply DevCms::structure(const Json::Value& raw)
{
    const uint32_t me = passportUid(raw);
    std::map<uint32_t, uint64_t> held; // root group -> version
    if (raw["orgs"].isArray()) {
        for (const Json::Value& item : raw["orgs"])
            if (item.isObject() && item["version"].isUInt64())
                held[UInt(item, "grpid")] = item["version"].asUInt64();
    }
    const bool partial = raw["part_update"].isInt() && raw["part_update"].asInt() != 0;
    std::string orgs;
    for (const DevOrg* org : m_orgs.of(me)) {
        // With groups 5 and 9 for the user and only 5 in the request, a partial update answers for
        // 5 and a full one for both.
        if (partial && held.count(org->rootGroup()) == 0)
            continue;
        if (!orgs.empty())
            orgs += ",";
        auto kept = held.find(org->rootGroup());
        // Equality decides, not order: any other version, even a higher one, brings the whole
        // structure.
        if (kept != held.end() && kept->second == org->version()) {
            Json::Value unchanged(Json::objectValue);
            unchanged["grpid"] = org->rootGroup();
            unchanged["orgid"] = org->orgid();
            unchanged["version"] = Json::UInt64(kept->second);
            orgs += Compact(unchanged);
        } else {
            // Already JSON text, so it is joined as such; parsing it into a reply object would
            // undo what structureText saves.
            orgs += structureText(*org);
        }
    }
    // As Reply writes it, around the structures written once.
    return FakeCmsServer::Json("{\"orgs\":[" + orgs + "],\"result\":{\"code\":0,\"msg\":\"\"}}");
}

// Fills the cache of structureText, so that a later request finds the seeded organisation's text
// ready.
void DevCms::prepareStructure()
{
    structureText(m_orgs.seeded());
}

// Serialises an organisation with the members' names from the directory. Only the seeded one,
// recognised by its address, is cached; others are built on each call.
std::string DevCms::structureText(const DevOrg& org)
{
    const auto realName = [this](uint32_t uid) { return m_users.nameOf(uid); };
    if (&org != &m_orgs.seeded())
        return Compact(org.structure(realName));
    // Held through the build, so that requests arriving together wait for one text. nameOf and
    // changes take the directory's mutex inside this one, so code that holds the directory's lock,
    // such as a change passed to update, must not come here.
    std::lock_guard<std::mutex> lock(m_structureMutex);
    // The text depends on the organisation and on the users' names, so both counters form the
    // mark: a rename turns {3, 7} into {3, 8} and the text is rebuilt. It is read before the
    // build, so a user changed meanwhile makes the next call build again.
    const std::pair<uint64_t, uint64_t> mark{org.version(), m_users.changes()};
    if (mark != m_structureMark) {
        m_structureText = Compact(org.structure(realName));
        m_structureMark = mark;
    }
    return m_structureText;
}

// Returns null for an unknown uid, else the organisation as m_orgs holds it, which the caller does
// not own.
const DevOrg* DevCms::foundOrg(uint32_t uid, const std::string& name)
{
    const std::optional<DevUser> user = m_users.user(uid);
    if (!user)
        return nullptr;
    const DevOrg& org = m_orgs.found(name, uid, user->name, user->mobile);
    Log(user->name + " founded the organisation " + name);
    notifyOrgChanged(org, 0);
    return &org;
}

HttpReply DevCms::quitOrg(const Json::Value& raw)
{
    const uint32_t me = passportUid(raw);
    DevOrg* org = m_orgs.byId(UInt(raw, "orgid"));
    if (!org)
        return FakeCmsServer::Refusal(-22007, "no such organisation");
    const int code = org->quit(me);
    if (code == 0) {
        Log(m_users.nameOf(me) + " left the organisation " + org->name());
        // The user has left the member list by now, so the uid is passed along for their own
        // client to be told too.
        notifyOrgChanged(*org, me);
    }
    return Reply(code);
}

HttpReply DevCms::updateMember(const Json::Value& raw)
{
    const Json::Value& info = raw["memberinfo"];
    DevOrg* org = m_orgs.byId(UInt(raw, "orgid"));
    if (!org || !info.isObject())
        return FakeCmsServer::Refusal(-4, "no such member");
    const int code = org->updateMember(passportUid(raw), UInt(info, "uid"), info);
    if (code == 0)
        notifyOrgChanged(*org, 0);
    return Reply(code);
}

HttpReply DevCms::invite(const Json::Value& raw)
{
    const int code = inviteMember(passportUid(raw), UInt(raw, "uid"), UInt(raw, "grpid"), raw);
    if (code != 0)
        return code == kNoSuchUser ? FakeCmsServer::Refusal(-4, "no such user") : Reply(code);
    Json::Value reply(Json::objectValue);
    reply["status"] = 0;
    return Reply(0, reply);
}

// Returns a code, which invite turns into a reply. Nothing is sent until the organisation has
// accepted the invitation, so a refused one causes no notice.
int DevCms::inviteMember(uint32_t me, uint32_t to, uint32_t grpid, const Json::Value& raw)
{
    if (!m_users.user(to))
        return kNoSuchUser;
    DevOrg* org = m_orgs.byGroup(grpid);
    if (!org)
        return kGroupMissing;
    const int code = org->invite(me, to, grpid, raw);
    if (code != 0)
        return code;
    Json::Value notice(Json::objectValue);
    notice["orginfo"] = org->info();
    notice["grpinfo"] = org->groupInfo(grpid);
    notice["from"] = NoticeUser(me, m_users.nameOf(me));
    notice["to"] = NoticeUser(to, m_users.nameOf(to));
    notice["name"] = raw["name"].isString() ? raw["name"].asString() : m_users.nameOf(to);
    // The context travels as JSON text inside the notice; a missing one becomes the text of an
    // empty object, {}.
    notice["context"] = Compact(raw["context"].isObject() ? raw["context"] : Json::Value(Json::objectValue));
    m_notify(to, Notice(106, notice));
    notifyOrgChanged(*org, 0);
    return 0;
}

HttpReply DevCms::answerInvite(const Json::Value& raw)
{
    const uint32_t me = passportUid(raw);
    const std::string name = raw["name"].isString() ? raw["name"].asString() : std::string();
    DevOrg* org = m_orgs.byGroup(UInt(raw, "grpid"));
    if (!org)
        return Reply(kGroupMissing);
    // Without a boolean agree the invitation counts as declined.
    const int code = org->answerInvite(me, UInt(raw, "grpid"), raw["agree"].isBool() && raw["agree"].asBool(), name);
    if (code == 0)
        notifyOrgChanged(*org, me);
    return Reply(code);
}

// Tells each member the current version, with one body for all. Callers change the organisation
// first, since version and members are read here. alsoUid adds a user outside the member list and
// 0 adds nobody; the search keeps a member from being told twice.
void DevCms::notifyOrgChanged(const DevOrg& org, uint32_t alsoUid)
{
    Json::Value raw(Json::objectValue);
    raw["orgid"] = org.orgid();
    raw["grpid"] = org.rootGroup();
    raw["version"] = Json::UInt64(org.version());
    const std::string body = Notice(104, raw);
    std::vector<uint32_t> uids = org.memberUids();
    if (alsoUid != 0 && std::find(uids.begin(), uids.end(), alsoUid) == uids.end())
        uids.push_back(alsoUid);
    for (uint32_t uid : uids)
        m_notify(uid, body);
}

} // namespace devserver
