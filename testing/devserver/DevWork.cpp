/*
 * Answers the work server's actions from in-memory templates, works and replies. The constructor
 * registers one responder for each name in the action table; a request then goes through answer,
 * which checks the passport, calls the handler and wraps its return code and output in the reply.
 * Handlers return 0 or a refusal code and fill their answer argument. Those that change something
 * also send notices to the work's audience, and reply changes are announced in the work's chat
 * room too. Messages from that chat come back in through reply.
 */
#include "testing/devserver/DevWork.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevWorkWire.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"

namespace devserver {

namespace {

// Code 0 means success and leaves the message empty; the other codes share one text, so a client
// must tell them apart by number.
Json::Value result(int code)
{
    Json::Value reply(Json::objectValue);
    reply["result"]["code"] = code;
    reply["result"]["msg"] = code == 0 ? "" : "refused";
    return reply;
}

// The actions that change a work or reply, besides posts and replies (logged on their own).
bool Changes(const std::string& action)
{
    return action == "work.update" || action == "work.delete" || action == "work.set_member" ||
           action == "work.like" || action == "work.hide" || action == "reply.update" ||
           action == "reply.delete";
}

Seed Seeded(const Seed& seed, bool seedWorks)
{
    // The caller's seed stays untouched: only this copy loses its works and templates, and the
    // rest of it is kept.
    Seed kept = seed;
    if (!seedWorks) {
        kept.works.clear();
        kept.logTemplates.clear();
    }
    return kept;
}

} // namespace

// The same table drives registration and dispatch, so an action added here is both served and
// found. It is built once, at the first call.
const std::map<std::string, DevWork::Action>& DevWork::actions()
{
    static const std::map<std::string, Action> table = {
        {"work.log_templates", &DevWork::templates},
        {"work.pull", &DevWork::pullWorks},
        {"reply.pull", &DevWork::pullReplies},
        {"work.user_logs", &DevWork::userLogs},
        {"work.post", &DevWork::post},
        {"work.reply", &DevWork::reply},
        {"reply.delete", &DevWork::removeReply},
        {"reply.read", &DevWork::markRead},
        {"work.task2chat", &DevWork::openRoom},
        {"work.update", &DevWork::updateWork},
        {"work.delete", &DevWork::removeWork},
        {"work.set_member", &DevWork::setMembers},
        {"work.like", &DevWork::like},
        {"work.hide", &DevWork::hide},
        {"reply.update", &DevWork::updateReply},
        {"work.read_detail", &DevWork::readDetail},
        {"work.chatroom_online_count", &DevWork::onlineCount},
    };
    return table;
}

// The chat hooks lead into m_items and reply(), so a message from a room passes the same
// visibility check, storage and notices as a posted reply. The hooks and responders capture this,
// so the object must stay at its address for as long as either server may call them.
DevWork::DevWork(ovtest::FakeWorkServer& server, ovtest::FakeChatServer& chat, const DevDirectory& users,
                 const Seed& seed, bool seedWorks, Notify notify)
    : m_users(users), m_templates(Seeded(seed, seedWorks).logTemplates),
      m_items(users, Seeded(seed, seedWorks)), m_notify(std::move(notify)), m_chatPort(chat.port()),
      m_chat(chat, users,
             DevWorkChat::Hooks{[this](uint32_t uid, int64_t workid) { return m_items.sees(uid, workid); },
                                [this](uint32_t uid, const Json::Value& rawdata) {
                                    Json::Value answer;
                                    return reply(uid, rawdata, answer);
                                }})
{
    for (const auto& action : actions()) {
        const std::string name = action.first;
        server.setResponder(name, [this, name](const ovtest::FakeWorkServer::Request& request) {
            Json::Value envelope;
            // A body that is not a JSON object is refused here, because answer looks up members by
            // name.
            if (!ParseJson(request.body, envelope) || !envelope.isObject())
                return Compact(result(kRefused));
            return answer(name, envelope);
        });
    }
}

std::string DevWork::answer(const std::string& action, const Json::Value& envelope)
{
    const Json::Value& passport = envelope["passport"];
    const uint32_t uid = passport["uid"].isIntegral() ? passport["uid"].asUInt() : 0;
    const std::string token = passport["token"].isString() ? passport["token"].asString() : "";
    // The passport is checked before the handler runs, so handlers can take uid as the signed-in
    // user. A missing or mistyped uid or token becomes 0 or an empty string and goes through the
    // same check.
    if (!m_users.tokenValid(uid, token)) {
        Log("work request refused, unknown passport: " + action);
        return Compact(result(kPassportRefused));
    }
    const Json::Value& rawdata = envelope["rawdata"];
    Json::Value out(Json::objectValue);
    // Anything but an object is replaced by an empty one, since looking up a member by name in an
    // array or a string is an error in JsonCpp. Handlers then simply find their fields missing.
    const Json::Value fields = rawdata.isObject() ? rawdata : Json::Value(Json::objectValue);
    // at() throws for an unknown name, but the responders pass only names taken from this table.
    const int code = (this->*actions().at(action))(uid, fields, out);
    if (code != 0)
        Log(action + " refused for " + std::to_string(uid) + ": " + Compact(rawdata));
    else if (Changes(action))
        Log(action + " by " + std::to_string(uid) + ": " + Compact(rawdata));
    Json::Value reply = result(code);
    // The handler's output is sent only on success, so whatever a refusing handler left in out
    // does not reach the client.
    if (code == 0)
        reply["rawdata"] = out;
    return Compact(reply);
}

int DevWork::templates(uint32_t, const Json::Value&, Json::Value& answer)
{
    Json::Value& list = answer["templates"] = Json::Value(Json::arrayValue);
    for (const SeedLogTemplate& t : m_templates) {
        Json::Value item(Json::objectValue);
        item["name"] = t.name;
        item["icon"] = t.icon;
        item["version"] = t.version;
        item["layout"] = Json::Value(Json::arrayValue);
        // The index numbers the sections of one template from 0 in seed order; two sections get 0
        // and 1.
        int index = 0;
        for (const auto& section : t.sections) {
            Json::Value part(Json::objectValue);
            part["index"] = index++;
            part["size"] = section.second;
            part["summary"] = section.first;
            item["layout"].append(part);
        }
        list.append(item);
    }
    return 0;
}

int DevWork::pullWorks(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    answer = m_items.pull(uid, rawdata);
    return 0;
}

// For a work the user does not see this still returns 0, with the answer left as the empty object
// that answer() made, so the client gets a success without replies.
int DevWork::pullReplies(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    // Replies of a work the user was not sent stay hidden.
    if (m_items.sees(uid, WireInt64(rawdata, "workid")))
        answer = m_replies.pull(rawdata);
    return 0;
}

int DevWork::post(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    answer = m_items.post(uid, rawdata);
    // A null value is how m_items refuses a post; it must be caught before workid is read from it.
    if (answer.isNull())
        return kRefused;
    const int64_t workid = answer["workid"].asInt64();
    Log("work " + std::to_string(workid) + " posted by " + std::to_string(uid));
    // The poster is left out, having the workid from the direct answer already.
    tellWorkChanged(workid, m_items.audience(workid), uid);
    return 0;
}

// The visibility check has to stay in here, since the chat hook calls this directly and does not
// pass through answer().
int DevWork::reply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    if (!m_items.sees(uid, workid))
        return kRefused;
    answer = m_replies.add(uid, m_users.nameOf(uid), rawdata);
    Log("reply " + std::to_string(answer["replyid"].asInt64()) + " to work " + std::to_string(workid) +
        " by " + std::to_string(uid));
    // The author's own reader shows the reply through the same pull.
    tellReplyChanged(workid, 0);
    return 0;
}

// An unseen work and a reply that was not removed both end as a null value, so the client gets the
// same refusal for either and no notice goes out.
int DevWork::removeReply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = WireInt64(rawdata, "workid");
    const Json::Value removed = m_items.sees(uid, workid)
                                    ? m_replies.remove(uid, workid, WireInt64(rawdata, "replyid"))
                                    : Json::Value();
    if (removed.isNull())
        return kRefused;
    answer = removed;
    tellReplyChanged(workid, uid);
    return 0;
}

// The mark is set only on a work the user sees, and the value returned is the one m_items gives
// back, not the replyid as sent.
int DevWork::markRead(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    // The client stores the mark it gets back; later pulls carry it too.
    const int64_t workid = WireInt64(rawdata, "workid");
    if (!m_items.sees(uid, workid))
        return kRefused;
    answer["read_attr"] = m_items.markRead(uid, workid, WireInt64(rawdata, "replyid"));
    return 0;
}

// Only the address is handed out here; the port was taken from the chat server at construction.
int DevWork::openRoom(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    // The room of a work the user was sent is on the chat server.
    if (!m_items.sees(uid, WireInt64(rawdata, "workid")))
        return kRefused;
    answer["ChatServer"]["address"] = "127.0.0.1";
    answer["ChatServer"]["port"] = m_chatPort;
    return 0;
}

// The caller supplies the recipients, while the work's kind is looked up at the time of the call.
void DevWork::tellWorkChanged(int64_t workid, const std::vector<uint32_t>& uids, uint32_t except) const
{
    Json::Value notice(Json::objectValue);
    notice["action"] = "work.changed";
    notice["type"] = m_items.kind(workid);
    tell(uids, except, notice);
}

// Two channels are used: a notice to each user of the audience, and an announcement in the work's
// chat room. The exception applies to the notices only.
void DevWork::tellReplyChanged(int64_t workid, uint32_t except)
{
    Json::Value notice(Json::objectValue);
    notice["action"] = "reply.changed";
    notice["workid"] = Json::Int64(workid);
    tell(m_items.audience(workid), except, notice);
    m_chat.announce(workid);
}

// The body is written once and shared by the recipients: for users 3, 5 and 7 with 5 excepted, 3
// and 7 get the same text. Without a notify function nothing is sent.
void DevWork::tell(const std::vector<uint32_t>& uids, uint32_t except, const Json::Value& notice) const
{
    if (!m_notify)
        return;
    const std::string body = Compact(notice);
    for (uint32_t uid : uids)
        if (uid != except)
            m_notify(uid, body);
}

} // namespace devserver
