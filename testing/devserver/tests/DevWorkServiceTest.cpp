// The development server's work service on the wire: works and replies are
// stored with the author the passport names, whatever the request claims;
// forged passports, replies and rooms of works the user was not sent, and
// deletes of another user's reply are refused; deleted replies reach the
// next pull; each change is announced to the work's audience.
#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevWork.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"
#include "testing/net/TlsTestClient.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace devserver;

namespace {

constexpr uint32_t kZhang = 10001;
constexpr uint32_t kLi = 10002;
constexpr uint32_t kWang = 10003;
constexpr int kTask = 1;

Json::Value Attribute(int attrid, int64_t slaveid, int64_t value, const std::string& strval)
{
    Json::Value a(Json::objectValue);
    a["attrid"] = attrid;
    a["slaveid"] = Json::Int64(slaveid);
    a["value"] = Json::Int64(value);
    a["strval"] = strval;
    return a;
}

class DevWorkServiceTest : public ::testing::Test {
protected:
    DevWorkServiceTest()
        : work(ca.server()), chat({ca.server().certPath, ca.server().keyPath}),
          service(work, chat, users, DevSeed(), true, [this](uint32_t uid, const std::string& body) {
              Json::Value notice;
              Json::Reader().parse(body, notice);
              std::lock_guard<std::mutex> lock(mutex);
              notices[uid].push_back(notice);
          })
    {
        for (const SeedPerson& p : DevSeed().people) {
            DevUser user;
            user.uid = p.uid;
            user.name = p.name;
            users.addUser(user);
        }
        for (uint32_t uid : {kZhang, kLi, kWang})
            tokens[uid] = users.issueToken(uid);
    }

    // The answer of one request: {"result":{"code"},"rawdata"}.
    Json::Value ask(const std::string& action, uint32_t uid, const Json::Value& rawdata,
                    const std::string& token = std::string())
    {
        Json::Value envelope(Json::objectValue);
        envelope["action"] = action;
        envelope["passport"]["uid"] = uid;
        envelope["passport"]["token"] = token.empty() ? tokens[uid] : token;
        envelope["passport"]["expires"] = 0;
        envelope["rawdata"] = rawdata;
        const std::string body = Json::FastWriter().write(envelope);
        ovtest::TlsTestClient client(ca, work.port());
        EXPECT_TRUE(client.connected());
        client.write(
            "POST / HTTP/1.1\r\nHost: work\r\nConnection: close\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
        const std::string reply = client.readToEnd();
        const size_t start = reply.find("\r\n\r\n");
        Json::Value answer;
        if (start == std::string::npos || !Json::Reader().parse(reply.substr(start + 4), answer))
            ADD_FAILURE() << "no JSON answer to " << action << ": " << reply;
        return answer;
    }

    static int codeOf(const Json::Value& answer) { return answer["result"]["code"].asInt(); }

    // A task from zhang to the members, as the client posts it; its id.
    int64_t postTask(const std::string& title, const std::vector<uint32_t>& members)
    {
        Json::Value rawdata(Json::objectValue);
        rawdata["type"] = kTask;
        rawdata["attributes"]["unique"].append(Attribute(101, 0, 0, title));
        rawdata["attributes"]["multi"] = Json::Value(Json::arrayValue);
        for (uint32_t uid : members)
            rawdata["attributes"]["multi"].append(Attribute(104, uid, 3, "someone"));
        rawdata["attributes"]["custom_unique"] = Json::Value(Json::arrayValue);
        const Json::Value answer = ask("work.post", kZhang, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        return answer["rawdata"]["workid"].asInt64();
    }

    Json::Value replyRawdata(int64_t workid, const std::string& text)
    {
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(workid);
        rawdata["attributes"]["unique"].append(Attribute(201, 0, 0, text));
        rawdata["attributes"]["multi"] = Json::Value(Json::arrayValue);
        rawdata["attributes"]["custom_unique"] = Json::Value(Json::arrayValue);
        return rawdata;
    }

    Json::Value pull(uint32_t uid, int64_t workid, int64_t maxReplyid = 0, int64_t maxReplyTime = 0)
    {
        Json::Value rawdata(Json::objectValue);
        rawdata["pull_type"] = 0;
        rawdata["limit"] = 10;
        rawdata["workid"] = Json::Int64(workid);
        rawdata["max_replyid"] = Json::Int64(maxReplyid);
        rawdata["min_replyid"] = 0;
        rawdata["max_reply_time"] = Json::Int64(maxReplyTime);
        const Json::Value answer = ask("reply.pull", uid, rawdata);
        EXPECT_EQ(0, codeOf(answer));
        return answer["rawdata"]["replys"];
    }

    std::vector<std::string> actionsTo(uint32_t uid)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> actions;
        for (const Json::Value& notice : notices[uid])
            actions.push_back(notice["action"].asString());
        return actions;
    }

    ovtest::TestCa ca;
    ovtest::FakeWorkServer work;
    ovtest::FakeChatServer chat;
    DevDirectory users;
    std::map<uint32_t, std::string> tokens;
    std::mutex mutex;
    std::map<uint32_t, std::vector<Json::Value>> notices;
    DevWork service;
};

TEST_F(DevWorkServiceTest, refusesForgedPassportsAndWhatTheUserMayNotDo)
{
    const int64_t shared = postTask("联调问题清单", {kLi});
    const int64_t own = postTask("个人备忘", {});
    const Json::Value zhangs = ask("work.reply", kZhang, replyRawdata(shared, "张伟的回复"));
    ASSERT_EQ(0, codeOf(zhangs));
    Json::Value deleteZhangs(Json::objectValue);
    deleteZhangs["workid"] = Json::Int64(shared);
    deleteZhangs["replyid"] = zhangs["rawdata"]["replyid"];
    Json::Value room(Json::objectValue);
    room["workid"] = Json::Int64(own);
    Json::Value badKind(Json::objectValue);
    badKind["type"] = 7;

    struct Case {
        const char* name;
        const char* action;
        uint32_t uid;
        Json::Value rawdata;
        std::string token;
        int code;
    };
    const std::vector<Case> cases = {
        {"a reply with another user's token", "work.reply", kLi, replyRawdata(shared, "x"), tokens[kZhang],
         -14001},
        {"a reply to a work she was not sent", "work.reply", kLi, replyRawdata(own, "x"), "", -14006},
        {"a delete of another user's reply", "reply.delete", kLi, deleteZhangs, "", -14006},
        {"the room of a work she was not sent", "work.task2chat", kLi, room, "", -14006},
        {"a post of no known kind", "work.post", kZhang, badKind, "", -14006},
        {"the room of her own work", "work.task2chat", kZhang, room, "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, codeOf(ask(c.action, c.uid, c.rawdata, c.token))) << c.name;

    // Nothing refused was stored: 张伟's reply stands, no reply reached his own task,
    // and 李娜 does not see the replies of a task she was not sent.
    const Json::Value replies = pull(kZhang, shared);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(0, replies[0]["status"].asInt());
    EXPECT_EQ(0u, pull(kZhang, own).size());
    ASSERT_EQ(0, codeOf(ask("work.reply", kZhang, replyRawdata(own, "备忘"))));
    EXPECT_EQ(0u, pull(kLi, own).size());
}

TEST_F(DevWorkServiceTest, storesTheAuthorOfThePassportAndAnnouncesChangesToTheAudience)
{
    const int64_t shared = postTask("联调问题清单", {kLi});
    EXPECT_EQ(std::vector<std::string>{"work.changed"}, actionsTo(kLi));
    EXPECT_TRUE(actionsTo(kZhang).empty()) << "the poster's own client has the work";
    EXPECT_TRUE(actionsTo(kWang).empty()) << "not sent to him";

    // 李娜 claims to be 王磊 in the reply's author attribute.
    Json::Value rawdata = replyRawdata(shared, "第三条已经修复");
    rawdata["attributes"]["unique"].append(Attribute(203, kWang, 0, "王磊"));
    const Json::Value answer = ask("work.reply", kLi, rawdata);
    ASSERT_EQ(0, codeOf(answer));
    const int64_t replyid = answer["rawdata"]["replyid"].asInt64();
    const int64_t ctime = answer["rawdata"]["ctime"].asInt64();
    EXPECT_GT(replyid, 0);
    EXPECT_GT(ctime, 0);
    EXPECT_EQ((std::vector<std::string>{"work.changed", "reply.changed"}), actionsTo(kLi));
    EXPECT_EQ(std::vector<std::string>{"reply.changed"}, actionsTo(kZhang));

    const Json::Value replies = pull(kZhang, shared);
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ(replyid, replies[0]["replyid"].asInt64());
    std::vector<std::pair<int, int64_t>> authors;
    for (const Json::Value& a : replies[0]["attributes"]) {
        EXPECT_EQ(shared, a["cateid"].asInt64());
        EXPECT_EQ(replyid, a["masterid"].asInt64());
        if (a["attrid"].asInt() == 203)
            authors.emplace_back(203, a["slaveid"].asInt64());
    }
    EXPECT_EQ((std::vector<std::pair<int, int64_t>>{{203, kLi}}), authors);

    // Her delete reaches the next pull of a client that holds the reply.
    Json::Value remove(Json::objectValue);
    remove["workid"] = Json::Int64(shared);
    remove["replyid"] = Json::Int64(replyid);
    ASSERT_EQ(0, codeOf(ask("reply.delete", kLi, remove)));
    const Json::Value after = pull(kZhang, shared, replyid, ctime);
    ASSERT_EQ(1u, after.size());
    EXPECT_EQ(replyid, after[0]["replyid"].asInt64());
    EXPECT_EQ(-1, after[0]["status"].asInt());
    EXPECT_EQ(-14006, codeOf(ask("reply.delete", kLi, remove))) << "deleted once";
    EXPECT_EQ((std::vector<std::string>{"reply.changed", "reply.changed"}), actionsTo(kZhang));
}

// A work read stays read after the client starts again: the answer carries the
// mark the client stores, and the user's own pulls carry it from then on.
TEST_F(DevWorkServiceTest, keepsEachUsersReadMarkAndHandsItBackInTheirPulls)
{
    const int64_t shared = postTask("周报汇总", {kLi});
    const auto readMark = [&](int64_t replyid) {
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(shared);
        rawdata["replyid"] = Json::Int64(replyid);
        return ask("reply.read", kLi, rawdata);
    };
    const auto marksIn = [&](uint32_t uid) {
        Json::Value rawdata(Json::objectValue);
        rawdata["work_types"].append(kTask);
        rawdata["max_workid"] = Json::Int64(shared);
        rawdata["limit"] = 10;
        std::vector<std::pair<int64_t, int64_t>> marks; // work, mark
        const Json::Value answer = ask("work.pull", uid, rawdata);
        for (const Json::Value& a : answer["rawdata"]["personal_attrs"]) {
            EXPECT_EQ(401, a["attrid"].asInt());
            EXPECT_EQ(uid, a["masterid"].asUInt());
            marks.emplace_back(a["slaveid"].asInt64(), a["value"].asInt64());
        }
        return marks;
    };

    const Json::Value first = readMark(0);
    ASSERT_EQ(0, codeOf(first));
    const Json::Value& mark = first["rawdata"]["read_attr"];
    EXPECT_EQ(401, mark["attrid"].asInt());
    EXPECT_EQ(kLi, mark["masterid"].asUInt());
    EXPECT_EQ(shared, mark["slaveid"].asInt64());
    EXPECT_EQ(0, mark["value"].asInt64());
    ASSERT_EQ(0, codeOf(readMark(7)));
    EXPECT_EQ(7, readMark(3)["rawdata"]["read_attr"]["value"].asInt64()) << "a mark never goes back";
    EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{{shared, 7}}), marksIn(kLi));
    EXPECT_TRUE(marksIn(kZhang).empty()) << "her mark is hers";

    // 王磊 was not sent the task: his read report is refused and marks nothing.
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(shared);
    EXPECT_EQ(-14006, codeOf(ask("reply.read", kWang, rawdata)));
    EXPECT_TRUE(marksIn(kWang).empty());
}

} // namespace
