// A work from the editor to the server and back through the result handler,
// and a reply through an open task chat room, with the real client.
#include "core/client/tests/LwPostFixture.h"

#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "testing/ChildPeer.h"
#include "testing/TestTime.h"
#include "testing/net/FakeChatServer.h"

#include <condition_variable>
#include <csignal>
#include <mutex>

namespace lw_post_road_test {
namespace {

using namespace clienttest;

namespace {

// The tests look for this workid in the result event and in the cached work. Its ctime is 555 ms
// earlier than dailyLog's, so the two times can be told apart.
const char kAccepted[] = R"({"result":{"code":0},"rawdata":{"workid":900001,"ctime":1700000000000}})";
// The sign is dropped on the way to the outbox: -14002 here is read back as 14002 in the row's
// error column, while the result event carries only -1.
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

// The recorded events are counted from the start of a test, so the numbers given to postAsTheGui
// and result are running totals: the second post waits for 2 ready events and the second answer is
// result(2). Replies are scripted before the step that triggers the request.
class LwPostRoadTest : public LwPostFixture {
protected:
    // The login hands the module the work server, the result handler and the passport.
    void signIn() { login(); }
    // As the GUI does: store the work, then post it once event 39 says it is ready.
    void postAsTheGui(const LWCORE::LW_ARTICLE_DATA& w, size_t readyEvents)
    {
        // readyEvents must include the ready events of earlier posts. With 1 on a second post the
        // wait would end at once and back() could still be the earlier work.
        lw().TryPostLiteWork(w);
        ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, readyEvents, 20000));
        LiteWorkSendEvent* ready = client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND).back();
        ASSERT_EQ(ready->ErrorCode(), Orvan::OK);
        lw().PostLiteWork(ready->work);
    }
    LwPostResultEvent* result(size_t n)
    {
        // EXPECT instead of ASSERT, because ASSERT needs a function that returns void. On a
        // timeout the caller gets null and has to check it before use.
        EXPECT_TRUE(client->waitFor(OrvanEvent::LW_POST_RESULT, n, 20000));
        const auto all = client->events<LwPostResultEvent>(OrvanEvent::LW_POST_RESULT);
        // n counts from 1, so result(2) is all[1].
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

TEST_F(LwPostRoadTest, acceptedWorkLeavesTheOutboxForTheCache)
{
    work->setReply("work.post", kAccepted);
    signIn();
    lw().TryPostLiteWork(dailyLog("P1"));
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 1, 20000));
    // Status 1 with error 0 and no message is the row of a work still to be sent; a failed one has
    // status -1.
    EXPECT_EQ(outboxRows(), std::vector<std::string>{"P1|2|1|0||1700000000555"});
    lw().PostLiteWork(client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND)[0]->work);

    LwPostResultEvent* posted = result(1);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->result, 0);
    EXPECT_EQ(posted->workid, 900001);
    EXPECT_EQ(posted->myworkid, "P1");
    // There is no wait here: the row has to be gone by the time the result event is recorded.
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
    // The message text is not fixed, so the row is checked from both ends. Prefix and suffix are
    // 14 characters each; a row with an empty message would be exactly 28 long, so more than 28
    // proves a message between them.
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
    // The new reply has to be in place before the socket closes, because the automatic login
    // resends the outbox and could otherwise be refused again.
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
                                     R"("port":)" +
                                         std::to_string(chat.port()) + "}}}");
    work->setReply("work.reply", R"({"result":{"code":0},"rawdata":{}})");
    signIn();
    lw().ApplyChatRoom(42);
    // Two waits, because the room object can exist before its registration has reached the chat
    // server.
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
    // The attributes are found by id, not by position. The strval of 201 is itself JSON text and
    // needs a second parse; 204 splits the addressee into slaveid and strval, here joined to
    // 20003/Carol.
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
    // One request for two replies: a first reply sent both ways would make this 2, and a second
    // one still using the tunnel would raise the frame count below to 2.
    EXPECT_EQ(replies, 1u);
    EXPECT_EQ(framesOf(chat, "work.reply").size(), 1u);
}

struct Outcome {
    const char* name;
    int status;
    const char* body;
};

// LwPostRoadTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LwPostOutcomeTest : public LwPostRoadTest, public ::testing::WithParamInterface<Outcome> {
protected:
    // A task to two members with a deadline, and an article to the organisation.
    static LWCORE::LW_ARTICLE_DATA task()
    {
        LWCORE::LW_ARTICLE_DATA w = dailyLog("T1");
        w.type = 1;
        w.title = "Ship it";
        w.summary = "by Friday";
        w.taskuids = {20002, 20003};
        w.expires = 1800000000000;
        w.advance_time = 2;
        return w;
    }
    static LWCORE::LW_ARTICLE_DATA article()
    {
        LWCORE::LW_ARTICLE_DATA w = dailyLog("K1");
        w.type = 0;
        w.title = "Handbook";
        w.summary = "read me";
        w.orgid = 31;
        return w;
    }
    // The "rawdata" of each work.post request, by its title.
    std::map<std::string, std::string> postsByTitle(size_t from)
    {
        // from skips the posts of earlier rounds: 0 starts at the first round, 2 at the resends
        // after two posts. Keying by title (attribute 101) makes the comparison independent of the
        // order of arrival; two posts of the same title would share one entry.
        std::map<std::string, std::string> out;
        const auto posts = requestsOf("work.post");
        for (size_t i = from; i < posts.size(); ++i) {
            const Json::Value rawdata = parse(posts[i].body)["rawdata"];
            for (const Json::Value& a : rawdata["attributes"]["unique"]) {
                if (a["attrid"].asInt() == 101)
                    out[a["strval"].asString()] = compactJson(rawdata);
            }
        }
        return out;
    }
    static std::string compactJson(const Json::Value& value)
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, value);
    }
};

TEST_P(LwPostOutcomeTest, aPostNotAcceptedStaysFailedAndGoesOutAgainAsTheSameRequest)
{
    work->setReply("work.post", ovtest::HttpReply::make(GetParam().status, GetParam().body));
    signIn();
    postAsTheGui(task(), 1);
    postAsTheGui(article(), 2);
    ASSERT_NE(result(2), nullptr);
    // Several of the scripted bodies carry workid 7; the event must still say 0, because an id
    // from an answer that failed is not taken over.
    for (LwPostResultEvent* r : client->events<LwPostResultEvent>(OrvanEvent::LW_POST_RESULT)) {
        EXPECT_EQ(r->result, -1) << r->myworkid;
        EXPECT_EQ(r->workid, 0) << r->myworkid;
    }
    const std::vector<std::string> rows = outboxRows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows come in key order, so K1 is first although T1 was posted first. The check stops after
    // the status, since error and message depend on the answer.
    EXPECT_EQ(rows[0].rfind("K1|0|-1|", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("T1|1|-1|", 0), 0u) << rows[1];
    for (int kind : {0, 1}) {
        std::vector<LWCORE::LW_ARTICLE_DATA> listed;
        lw().GetWorkList(kind, 20, listed);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].sendstate, -1);
    }
    const std::map<std::string, std::string> first = postsByTitle(0);
    ASSERT_EQ(first.size(), 2u);

    // Accepted now; the session drops and signs in again by itself.
    work->setReply("work.post", R"({"result":{"code":0},"rawdata":{"workid":900001,"ctime":1700000000000}})");
    im->closeSocket();
    ASSERT_NE(result(4), nullptr);
    EXPECT_TRUE(outboxRows().empty());
    const std::map<std::string, std::string> resent = postsByTitle(2);
    EXPECT_EQ(resent, first) << "members, organisation, deadline and summary as the first time";
    const Json::Value taskPost = parse(first.at("Ship it"));
    EXPECT_EQ(taskPost["attributes"]["multi"].size(), 2u) << "the two members";
    EXPECT_EQ(parse(first.at("Handbook"))["attributes"]["unique"].size(), 3u)
        << "title, content, organisation";
    client->GetLiteWorkMdl()->wait_idle();
    EXPECT_EQ(requestsOf("work.post").size(), 4u) << "each sent once more, no more";
}

// Each case falls short of success in one way: a result code that is negative, positive or absent;
// a code 0 without a workid; a good body under HTTP status 500; a body that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Answers, LwPostOutcomeTest,
    ::testing::Values(Outcome{"codeMinusOne", 200, R"({"result":{"code":-1},"rawdata":{"workid":7}})"},
                      Outcome{"codeFive", 200, R"({"result":{"code":5},"rawdata":{"workid":7}})"},
                      Outcome{"noCode", 200, R"({"result":{},"rawdata":{"workid":7}})"},
                      Outcome{"noWorkid", 200, R"({"result":{"code":0},"rawdata":{}})"},
                      Outcome{"status500", 500, R"({"result":{"code":0},"rawdata":{"workid":7}})"},
                      Outcome{"notJson", 200, "<html>busy</html>"}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

const char kCrashPeer[] = "ORVAN_LW_CRASH_PEER";

// The peer's part: a client on the parent's folders and servers signs in,
// stores a task and posts it, then waits to be killed.
int postAndHang(ovtest::LineChannel& parent)
{
    // Failures are reported by exit code: 2 no command, 3 no client, 4 no login or initialisation,
    // 5 not stored, 6 not killed in time.
    std::string command;
    if (!parent.read(command, 20000))
        return 2;
    // The search starts behind the 5 characters of "post ". For "post /a /b" space is 7, which
    // gives /a and /b. The first path must not contain a blank; the second may, since it takes the
    // rest.
    const size_t space = command.find(' ', 5);
    SetProgramDir(command.substr(5, space - 5));
    DocumentsDir() = command.substr(space + 1);
    RecordingClient client(TestPaths());
    if (!client.Init(1, 2, 3))
        return 3;
    IMClient::Instance()->SetSettings(FastImSettings());
    client.SetAccount("13800000000");
    client.SetPassword("secret");
    client.UsrMngr()->LoginByPassword();
    LwBusiness* lw = client.LwMgr();
    if (!client.waitFor(OrvanEvent::LOGIN_RESULT, 1, 20000))
        return 4;
    for (int waited = 0; !lw->hasInited(); waited += 5) {
        if (waited > 20000)
            return 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    LWCORE::LW_ARTICLE_DATA task;
    task.type = 1;
    task.myworkid = "C1";
    task.title = "Crash task";
    task.taskuids = {20002};
    lw->TryPostLiteWork(task);
    if (!client.waitFor(OrvanEvent::LITEWORK_SEND, 1, 20000))
        return 5;
    lw->PostLiteWork(client.events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND)[0]->work);
    parent.send("posted");
    // Keeps the process and its open post alive until the kill. The 60 second limit ends a child
    // whose parent sends nothing.
    parent.read(command, 60000);
    return 6;
}

// The parent's fixture is set up only in the parent: the peer makes its own client.
class LwOutboxCrashTest : public LwPostRoadTest {
protected:
    void SetUp() override
    {
        if (!ovtest::ChildPeer::IsPeer(kCrashPeer))
            LwPostRoadTest::SetUp();
    }
    void TearDown() override
    {
        if (!ovtest::ChildPeer::IsPeer(kCrashPeer))
            LwPostRoadTest::TearDown();
    }
};

TEST_F(LwOutboxCrashTest, aPostStoredWhenTheClientWasKilledIsListedFailedAndResentOnce)
{
    if (ovtest::ChildPeer::IsPeer(kCrashPeer)) {
        ovtest::LineChannel parent = ovtest::ChildPeer::ParentChannel();
        ::_exit(postAndHang(parent));
    }
    // A stalled answer keeps the post unanswered, so the kill finds the work stored but without a
    // result.
    ovtest::HttpReply never;
    never.stall = true;
    work->setReply("work.post", never);
    {
        ovtest::ChildPeer peer(kCrashPeer);
        ASSERT_EQ(peer.ask("post " + folders.program.path() + " " + folders.documents.path(), 60000),
                  "posted");
        // Without this wait the kill could come before the request is out, and the count of two
        // posts below would not hold.
        ASSERT_TRUE(waitUntil([this] { return requestsOf("work.post").size() == 1; }));
        // SIGKILL gives the peer no chance to clean up or mark the work failed, so that is left to
        // the next login on the same folders.
        peer.kill(SIGKILL);
    }

    // The next sign-in: the unanswered task is failed, listed so, and posted again.
    std::mutex listedMutex;
    std::vector<int32_t> listedWhenResent;
    // Reads the list at the moment the resend arrives, when the work must already be marked
    // failed. Any task other than C1 is noted as 99, so the expected {-1} means one post, one
    // listed task, and that one failed. The mutex is there because the hook does not run in the
    // test's own thread.
    work->setHook("work.post", [&](const ovtest::FakeWorkServer::Request&) {
        std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
        lw().GetWorkList(1, 20, tasks);
        std::lock_guard<std::mutex> lock(listedMutex);
        for (const auto& t : tasks)
            listedWhenResent.push_back(t.myworkid == "C1" ? t.sendstate : 99);
    });
    work->setReply("work.post", R"({"result":{"code":0},"rawdata":{"workid":900002,"ctime":1700000000000}})");
    signIn();
    LwPostResultEvent* resent = result(1);
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->result, 0);
    EXPECT_EQ(resent->myworkid, "C1");
    ASSERT_TRUE(DrainPool());
    client->GetLiteWorkMdl()->wait_idle();
    const auto posts = requestsOf("work.post");
    ASSERT_EQ(posts.size(), 2u) << "posted once before the crash and resent once";
    EXPECT_EQ(parse(posts[1].body)["rawdata"], parse(posts[0].body)["rawdata"]);
    std::lock_guard<std::mutex> lock(listedMutex);
    EXPECT_EQ(listedWhenResent, std::vector<int32_t>{-1});
    EXPECT_TRUE(outboxRows().empty());
}

// A failed work is listed with the time it was written, also after a resend
// that failed again.
TEST_F(LwPostRoadTest, aFailedWorkShowsItsCreationTimeBeforeAndAfterAResend)
{
    work->setReply("work.post", kRefused);
    signIn();
    // Gives -1 unless exactly one failed work is listed, so a wrong count or state fails the time
    // check as well.
    const auto listedTime = [this] {
        std::vector<LWCORE::LW_ARTICLE_DATA> logs;
        lw().GetWorkList(2, 20, logs);
        return logs.size() == 1 && logs[0].sendstate == -1 ? logs[0].ctime : -1;
    };
    postAsTheGui(dailyLog("T1"), 1);
    ASSERT_NE(result(1), nullptr);
    EXPECT_EQ(listedTime(), 1700000000555);

    lw().ResendFailedWorks();
    ASSERT_NE(result(2), nullptr);
    EXPECT_EQ(requestsOf("work.post").size(), 2u);
    EXPECT_EQ(listedTime(), 1700000000555);
}

TEST_F(LwPostRoadTest, aResendStillWaitingForItsAnswerIsNotSentAgainByTheNextLogin)
{
    work->setReply("work.post", kRefused);
    signIn();
    postAsTheGui(dailyLog("P3"), 1);
    ASSERT_NE(result(1), nullptr);

    // The resend's answer is held back until two more logins have run.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The hook is set after the first refusal, so it holds only the resend. The predicate lets it
    // go on at once if release is already true and sleep on after a spurious wakeup.
    work->setHook("work.post", [&](const ovtest::FakeWorkServer::Request&) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait_for(lock, ovtest::scaled(std::chrono::seconds(20)), [&] { return release; });
    });
    work->setReply("work.post", kAccepted);
    // login is the running total of sign-ins, starting at 2 because signIn was the first. With
    // three pulls each, the loop waits for 6 and then 9 pulls.
    for (size_t login = 2; login <= 3; ++login) {
        im->closeSocket();
        ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, login, 20000));
        // The login's pulls go out just before it queues the resend.
        ASSERT_TRUE(waitUntil([&] { return requestsOf("work.pull").size() >= 3 * login; }));
        ASSERT_TRUE(DrainPool());
        ASSERT_TRUE(waitUntil([this] { return requestsOf("work.post").size() >= 2; }));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    LwPostResultEvent* resent = result(2);
    ASSERT_NE(resent, nullptr);
    EXPECT_EQ(resent->result, 0);
    client->GetLiteWorkMdl()->wait_idle();
    EXPECT_EQ(requestsOf("work.post").size(), 2u) << "the first post and one resend";
    EXPECT_TRUE(outboxRows().empty());
}

} // namespace

} // namespace
} // namespace lw_post_road_test
