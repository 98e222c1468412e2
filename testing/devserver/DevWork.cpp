#include "testing/devserver/DevWork.h"

#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"

namespace devserver {

namespace {

const int kPassportRefused = -14001;
// The refusal of a request the server will not carry out.
const int kRefused = -14006;

Json::Value result(int code)
{
    Json::Value reply(Json::objectValue);
    reply["result"]["code"] = code;
    reply["result"]["msg"] = code == 0 ? "" : "refused";
    return reply;
}

Seed Seeded(const Seed& seed, bool seedWorks)
{
    Seed kept = seed;
    if (!seedWorks) {
        kept.works.clear();
        kept.logTemplates.clear();
    }
    return kept;
}

} // namespace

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
    for (const char* action : {"work.log_templates", "work.pull", "reply.pull", "work.user_logs", "work.post",
                               "work.reply", "reply.delete", "reply.read", "work.task2chat"}) {
        const std::string name = action;
        server.setResponder(name, [this, name](const ovtest::FakeWorkServer::Request& request) {
            Json::Value envelope;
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
    if (!m_users.tokenValid(uid, token)) {
        Log("work request refused, unknown passport: " + action);
        return Compact(result(kPassportRefused));
    }
    const Json::Value& rawdata = envelope["rawdata"];
    Json::Value out(Json::objectValue);
    int code = 0;
    if (action == "work.log_templates") {
        out["templates"] = templates();
    } else if (action == "work.pull") {
        out = m_items.pull(uid, rawdata);
    } else if (action == "reply.pull") {
        // Replies of a work the user was not sent stay hidden.
        const int64_t workid = rawdata["workid"].isIntegral() ? rawdata["workid"].asInt64() : 0;
        out = m_items.sees(uid, workid) ? m_replies.pull(rawdata) : Json::Value(Json::objectValue);
    } else if (action == "work.post") {
        code = post(uid, rawdata, out);
    } else if (action == "work.reply") {
        code = reply(uid, rawdata, out);
    } else if (action == "reply.delete") {
        code = removeReply(uid, rawdata, out);
    } else if (action == "reply.read") {
        // The client stores the mark it gets back; later pulls carry it too.
        const int64_t workid = rawdata["workid"].isIntegral() ? rawdata["workid"].asInt64() : 0;
        const int64_t replyid = rawdata["replyid"].isIntegral() ? rawdata["replyid"].asInt64() : 0;
        code = m_items.sees(uid, workid) ? 0 : kRefused;
        if (code == 0)
            out["read_attr"] = m_items.markRead(uid, workid, replyid);
    } else if (action == "work.task2chat") {
        // The room of a work the user was sent is on the chat server.
        const int64_t workid = rawdata["workid"].isIntegral() ? rawdata["workid"].asInt64() : 0;
        code = m_items.sees(uid, workid) ? 0 : kRefused;
        out["ChatServer"]["address"] = "127.0.0.1";
        out["ChatServer"]["port"] = m_chatPort;
    }
    Json::Value reply = result(code);
    if (code == 0)
        reply["rawdata"] = out;
    return Compact(reply);
}

Json::Value DevWork::templates() const
{
    Json::Value list(Json::arrayValue);
    for (const SeedLogTemplate& t : m_templates) {
        Json::Value item(Json::objectValue);
        item["name"] = t.name;
        item["icon"] = t.icon;
        item["version"] = t.version;
        item["layout"] = Json::Value(Json::arrayValue);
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
    return list;
}

int DevWork::post(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    answer = m_items.post(uid, rawdata);
    if (answer.isNull())
        return kRefused;
    const int64_t workid = answer["workid"].asInt64();
    Log("work " + std::to_string(workid) + " posted by " + std::to_string(uid));
    Json::Value notice(Json::objectValue);
    notice["action"] = "work.changed";
    notice["type"] = rawdata["type"].asInt();
    tell(m_items.audience(workid), uid, notice);
    return 0;
}

int DevWork::reply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = rawdata["workid"].isIntegral() ? rawdata["workid"].asInt64() : 0;
    if (!m_items.sees(uid, workid)) {
        Log("reply refused: work " + std::to_string(workid) + " was not sent to " + std::to_string(uid));
        return kRefused;
    }
    answer = m_replies.add(uid, m_users.nameOf(uid), rawdata);
    Log("reply " + std::to_string(answer["replyid"].asInt64()) + " to work " + std::to_string(workid) +
        " by " + std::to_string(uid));
    Json::Value notice(Json::objectValue);
    notice["action"] = "reply.changed";
    notice["workid"] = Json::Int64(workid);
    // The author's own reader shows the reply through the same pull.
    tell(m_items.audience(workid), 0, notice);
    m_chat.announce(workid);
    return 0;
}

int DevWork::removeReply(uint32_t uid, const Json::Value& rawdata, Json::Value& answer)
{
    const int64_t workid = rawdata["workid"].isIntegral() ? rawdata["workid"].asInt64() : 0;
    const int64_t replyid = rawdata["replyid"].isIntegral() ? rawdata["replyid"].asInt64() : 0;
    answer = m_items.sees(uid, workid) ? m_replies.remove(uid, workid, replyid) : Json::Value();
    if (answer.isNull()) {
        Log("reply delete refused: reply " + std::to_string(replyid) + " of work " + std::to_string(workid) +
            " is not one of " + std::to_string(uid));
        return kRefused;
    }
    Json::Value notice(Json::objectValue);
    notice["action"] = "reply.changed";
    notice["workid"] = Json::Int64(workid);
    tell(m_items.audience(workid), uid, notice);
    m_chat.announce(workid);
    return 0;
}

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
