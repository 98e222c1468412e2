// The directory's state across restarts of the development server.
#include "testing/devserver/DevDirectory.h"

#include <json/value.h>

namespace devserver {

namespace {

struct UserTextField {
    const char* name;
    std::string DevUser::*field;
};

// Shared by userToJson and userFromJson, so that both use the same keys. A new text field of
// DevUser needs an entry here or it is lost at a restart, and a renamed key leaves the value in
// existing files unread.
const UserTextField kUserTextFields[] = {
    {"mobile", &DevUser::mobile},     {"name", &DevUser::name},
    {"email", &DevUser::email},       {"telephone", &DevUser::telephone},
    {"birthday", &DevUser::birthday}, {"fav", &DevUser::fav},
    {"remark", &DevUser::remark},     {"signature", &DevUser::signature},
    {"avatar", &DevUser::avatar},     {"passwordDigest", &DevUser::passwordDigest},
};

Json::Value userToJson(const DevUser& user)
{
    Json::Value value(Json::objectValue);
    value["uid"] = user.uid;
    value["sex"] = user.sex;
    for (const UserTextField& text : kUserTextFields)
        value[text.name] = user.*text.field;
    return value;
}

DevUser userFromJson(const Json::Value& value)
{
    DevUser user;
    user.uid = value.get("uid", 0).asUInt();
    user.sex = value.get("sex", 0).asInt();
    for (const UserTextField& text : kUserTextFields)
        user.*text.field = value.get(text.name, "").asString();
    return user;
}

} // namespace

void DevDirectory::keepIn(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file = ovtest::StateFile(path);
    // The callbacks rely on the lock taken above, as readLocked and stateLocked do not lock for
    // themselves.
    m_file.take([this](const Json::Value& kept) { readLocked(kept); }, [this] { return stateLocked(); });
}

void DevDirectory::readLocked(const Json::Value& kept)
{
    m_users.clear();
    // Names may differ from those read before, so the counter moves and text built from the former
    // users no longer counts as current.
    ++m_changes;
    for (const Json::Value& user : kept["users"])
        m_users[user.get("uid", 0).asUInt()] = userFromJson(user);
    m_tokens.clear();
    for (const Json::Value& token : kept["tokens"])
        m_tokens[token.get("uid", 0).asUInt()] = token.get("token", "").asString();
    m_friends.clear();
    // Both directions were written as entries of their own, so each pair goes in as it stands.
    for (const Json::Value& pair : kept["friends"])
        m_friends.insert({pair.get("a", 0).asUInt(), pair.get("b", 0).asUInt()});
    m_requests.clear();
    for (const Json::Value& request : kept["requests"])
        m_requests[request.get("to", 0).asUInt()][request.get("from", 0).asUInt()] =
            request.get("reason", "").asString();
    // A file without nextUid leaves the counter where it is.
    m_nextUid = kept.get("nextUid", m_nextUid).asUInt();
}

void DevDirectory::saveLocked() const
{
    // Without an enabled file the state stays in memory only.
    if (m_file.enabled())
        m_file.save(stateLocked());
}

// An empty map leaves its list out altogether, since append is what creates it, and readLocked
// takes a missing list as empty. SMS codes are not written, so one issued before a restart no
// longer works after it.
Json::Value DevDirectory::stateLocked() const
{
    Json::Value state(Json::objectValue);
    for (const auto& user : m_users)
        state["users"].append(userToJson(user.second));
    for (const auto& token : m_tokens) {
        Json::Value entry(Json::objectValue);
        entry["uid"] = token.first;
        entry["token"] = token.second;
        state["tokens"].append(entry);
    }
    for (const auto& pair : m_friends) {
        Json::Value entry(Json::objectValue);
        entry["a"] = pair.first;
        entry["b"] = pair.second;
        state["friends"].append(entry);
    }
    for (const auto& to : m_requests) {
        for (const auto& from : to.second) {
            Json::Value entry(Json::objectValue);
            entry["to"] = to.first;
            entry["from"] = from.first;
            entry["reason"] = from.second;
            state["requests"].append(entry);
        }
    }
    state["nextUid"] = m_nextUid;
    return state;
}

} // namespace devserver
