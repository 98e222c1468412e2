// A work from the editor to the server and back through the result handler,
// and a reply through an open task chat room, with the real client.
#include "core/client/tests/LwPostFixture.h"

#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "testing/net/FakeChatServer.h"

using namespace clienttest;

namespace {

const char kAccepted[] = R"({"result":{"code":0},"rawdata":{"workid":900001,"ctime":1700000000000}})";
const char kRefused[] = R"({"result":{"code":-14002},"rawdata":{}})";

// The frames of one action that the chat server received.
std::vector<Json::Value> framesOf(const ovtest::FakeChatServer& chat, const std::string& action)
{
    std::vector<Json::Value> out;
    for (const auto& frame : chat.frames()) {
        if (frame.value["action"].asString() == action)
            out.push_back(frame.value);
    }
    return out;
}

class LwPostRoadTest : public LwPostFixture {
protected:
    // The login hands the module the work server, the result handler and the passport.
    void signIn() { login(); }
    // As the GUI does: store the work, then post it once event 39 says it is ready.
    void postAsTheGui(const LWCORE::LW_ARTICLE_DATA& w, size_t readyEvents)
    {
        lw().TryPostLiteWork(w);
        ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, readyEvents, 20000));
        LiteWorkSendEvent* ready = client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND).back();
        ASSERT_EQ(ready->ErrorCode(), Orvan::OK);
        lw().PostLiteWork(ready->work);
    }
    LwPostResultEvent* result(size_t n)
    {
        EXPECT_TRUE(client->waitFor(OrvanEvent::LW_POST_RESULT, n, 20000));
        const auto all = client->events<LwPostResultEvent>(OrvanEvent::LW_POST_RESULT);
        return all.size() >= n ? all[n - 1] : nullptr;
    }
    static LWCORE::LW_ARTICLE_DATA dailyLog(const std::string& myworkid)
    {
        LWCORE::LW_ARTICLE_DATA w;
        w.type = 2;
        w.myworkid = myworkid;
        w.title = "Tuesday";
        w.html = "<p>done</p>";
        w.ctime = 1700000000555;
        return w;
    }
};

} // namespace

TEST_F(LwPostRoadTest, acceptedWorkLeavesTheOutboxForTheCache)
{
    work->setReply("work.post", kAccepted);
    signIn();
    lw().TryPostLiteWork(dailyLog("P1"));
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 1, 20000));
    EXPECT_EQ(outboxRows(), std::vector<std::string>{"P1|2|1|0||1700000000555"});
    lw().PostLiteWork(client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND)[0]->work);

    LwPostResultEvent* posted = result(1);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->result, 0);
    EXPECT_EQ(posted->workid, 900001);
    EXPECT_EQ(posted->myworkid, "P1");
    EXPECT_TRUE(outboxRows().empty());
    std::vector<LWCORE::LW_ARTICLE_DATA> logs;
    lw().GetWorkList(2, 20, logs);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].workid, 900001);
    EXPECT_EQ(logs[0].title, "Tuesday");
    EXPECT_EQ(logs[0].sendstate, 0);
}

TEST_F(LwPostRoadTest, refusedWorkIsKeptFailedAndGoesOutAgainAtTheNextLogin)
{
    work->setReply("work.post", kRefused);
    signIn();
    postAsTheGui(dailyLog("P2"), 1);

    LwPostResultEvent* refused = result(1);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->result, -1);
    EXPECT_EQ(refused->workid, 0);
    EXPECT_EQ(refused->myworkid, "P2");
    const std::vector<std::string> rows = outboxRows();
    ASSERT_EQ(rows.size(), 1u);
    // Failed, with the server's code and the module's message for it.
    const std::string failed = "P2|2|-1|14002|";
    const std::string created = "|1700000000555";
    EXPECT_EQ(rows[0].substr(0, failed.size()), failed) << rows[0];
    EXPECT_GT(rows[0].size(), failed.size() + created.size()) << "no message: " << rows[0];
    EXPECT_EQ(rows[0].substr(rows[0].size() - created.size()), created) << rows[0];
    std::vector<LWCORE::LW_ARTICLE_DATA> logs;
    lw().GetWorkList(2, 20, logs);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].myworkid, "P2");
    EXPECT_EQ(logs[0].sendstate, -1);

    // The server takes it now; the session drops and signs in again by itself.
    work->setReply("work.post", kAccepted);
    im->closeSocket();
    LwPostResultEvent* resent = result(2);
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->result, 0);
    EXPECT_EQ(resent->myworkid, "P2");
    EXPECT_TRUE(outboxRows().empty());
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 2u);
}

TEST_F(LwPostRoadTest, replyToATaskWithAnOpenChatRoomGoesThroughItsTunnel)
{
    ovtest::FakeChatServer chat({ca.server().certPath, ca.server().keyPath});
    work->setReply("work.task2chat", R"({"result":{"code":0},"rawdata":{"ChatServer":{"address":"127.0.0.1",)"
                                     R"("port":)" + std::to_string(chat.port()) + "}}}");
    work->setReply("work.reply", R"({"result":{"code":0},"rawdata":{}})");
    signIn();
    lw().ApplyChatRoom(42);
    ASSERT_TRUE(waitUntil([this] { return static_cast<bool>(lw().GetChatRoom(42)); }));
    ASSERT_TRUE(waitUntil([&chat] { return !framesOf(chat, "chat.register").empty(); }));

    LWCORE::LW_REPLY_DATA reply;
    reply.workid = 42;
    reply.html = "<p>on it</p>";
    reply.touid = 20003;
    reply.toname = "Carol";
    lw().PostReply(reply);
    ASSERT_TRUE(waitUntil([&chat] { return !framesOf(chat, "work.reply").empty(); }));
    const Json::Value sent = framesOf(chat, "work.reply").at(0);
    EXPECT_EQ(sent["rawdata"]["workid"].asInt64(), 42);
    std::string content;
    std::string target;
    for (const Json::Value& a : sent["rawdata"]["attributes"]["unique"]) {
        if (a["attrid"].asInt() == 201)
            content = parse(a["strval"].asString())["html"].asString();
        if (a["attrid"].asInt() == 204)
            target = a["slaveid"].asString() + "/" + a["strval"].asString();
    }
    EXPECT_EQ(content, "<p>on it</p>");
    EXPECT_EQ(target, "20003/Carol");

    // Without the room the reply is a request again.
    lw().RemoveChatRoom(42);
    lw().PostReply(reply);
    client->GetLiteWorkMdl()->wait_idle();
    size_t replies = 0;
    for (const auto& r : work->requests())
        replies += r.action == "work.reply" ? 1 : 0;
    EXPECT_EQ(replies, 1u);
    EXPECT_EQ(framesOf(chat, "work.reply").size(), 1u);
}
