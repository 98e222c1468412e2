// The organisation requests of the development management server and the
// notices that tell the members about changes.
#include "testing/devserver/DevCms.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevOrg.h"

#include <algorithm>

namespace devserver {

using ovtest::FakeCmsServer;
using ovtest::HttpReply;

namespace {

// inviteMember's code for an unknown user (the request is refused with -4).
constexpr int kNoSuchUser = -4;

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

uint32_t UInt(const Json::Value& raw, const char* key)
{
    return raw[key].isUInt() ? raw[key].asUInt() : 0;
}

} // namespace

HttpReply DevCms::orgInfo(const Json::Value& raw)
{
    if (UInt(raw, "orgid") != m_org.orgid())
        return FakeCmsServer::Refusal(-22007, "no such organisation");
    Json::Value reply(Json::objectValue);
    reply["orginfo"] = m_org.info();
    return Reply(0, reply);
}

HttpReply DevCms::structure(const Json::Value& raw)
{
    const uint32_t me = passportUid(raw);
    uint64_t held = 0;
    bool holds = false;
    if (raw["orgs"].isArray()) {
        for (const Json::Value& item : raw["orgs"]) {
            if (item.isObject() && UInt(item, "grpid") == m_org.rootGroup() && item["version"].isUInt64()) {
                holds = true;
                held = item["version"].asUInt64();
            }
        }
    }
    Json::Value reply(Json::objectValue);
    reply["orgs"] = Json::Value(Json::arrayValue);
    // An organisation the client holds but the user left is not listed: the client drops it.
    if (!m_org.hasMember(me))
        return Reply(0, reply);
    if (holds && held == m_org.version()) {
        Json::Value unchanged(Json::objectValue);
        unchanged["grpid"] = m_org.rootGroup();
        unchanged["orgid"] = m_org.orgid();
        unchanged["version"] = Json::UInt64(held);
        reply["orgs"].append(unchanged);
        return Reply(0, reply);
    }
    // As Reply writes it, around the structure written once.
    return FakeCmsServer::Json("{\"orgs\":[" + structureText() + "],\"result\":{\"code\":0,\"msg\":\"\"}}");
}

std::string DevCms::structureText()
{
    std::lock_guard<std::mutex> lock(m_structureMutex);
    const std::pair<uint64_t, uint64_t> mark{m_org.version(), m_users.changes()};
    if (mark != m_structureMark) {
        m_structureText = Compact(m_org.structure([this](uint32_t uid) { return m_users.nameOf(uid); }));
        m_structureMark = mark;
    }
    return m_structureText;
}

HttpReply DevCms::quitOrg(const Json::Value& raw)
{
    const uint32_t me = passportUid(raw);
    if (UInt(raw, "orgid") != m_org.orgid())
        return FakeCmsServer::Refusal(-22007, "no such organisation");
    const int code = m_org.quit(me);
    if (code == 0) {
        Log(m_users.nameOf(me) + " left the organisation");
        notifyOrgChanged(me);
    }
    return Reply(code);
}

HttpReply DevCms::updateMember(const Json::Value& raw)
{
    const Json::Value& info = raw["memberinfo"];
    if (UInt(raw, "orgid") != m_org.orgid() || !info.isObject())
        return FakeCmsServer::Refusal(-4, "no such member");
    const int code = m_org.updateMember(passportUid(raw), UInt(info, "uid"), info);
    if (code == 0)
        notifyOrgChanged(0);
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

int DevCms::inviteMember(uint32_t me, uint32_t to, uint32_t grpid, const Json::Value& raw)
{
    if (!m_users.user(to))
        return kNoSuchUser;
    const int code = m_org.invite(me, to, grpid, raw);
    if (code != 0)
        return code;
    Json::Value notice(Json::objectValue);
    notice["orginfo"] = m_org.info();
    notice["grpinfo"] = m_org.groupInfo(grpid);
    notice["from"] = NoticeUser(me, m_users.nameOf(me));
    notice["to"] = NoticeUser(to, m_users.nameOf(to));
    notice["name"] = raw["name"].isString() ? raw["name"].asString() : m_users.nameOf(to);
    notice["context"] = Compact(raw["context"].isObject() ? raw["context"] : Json::Value(Json::objectValue));
    m_notify(to, Notice(106, notice));
    notifyOrgChanged(0);
    return 0;
}

HttpReply DevCms::answerInvite(const Json::Value& raw)
{
    const uint32_t me = passportUid(raw);
    const std::string name = raw["name"].isString() ? raw["name"].asString() : std::string();
    const int code =
        m_org.answerInvite(me, UInt(raw, "grpid"), raw["agree"].isBool() && raw["agree"].asBool(), name);
    if (code == 0)
        notifyOrgChanged(me);
    return Reply(code);
}

void DevCms::notifyOrgChanged(uint32_t alsoUid)
{
    Json::Value raw(Json::objectValue);
    raw["orgid"] = m_org.orgid();
    raw["grpid"] = m_org.rootGroup();
    raw["version"] = Json::UInt64(m_org.version());
    const std::string body = Notice(104, raw);
    std::vector<uint32_t> uids = m_org.memberUids();
    if (alsoUid != 0 && std::find(uids.begin(), uids.end(), alsoUid) == uids.end())
        uids.push_back(alsoUid);
    for (uint32_t uid : uids)
        m_notify(uid, body);
}

} // namespace devserver
