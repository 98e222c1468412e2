// Work started for one account and answered after a switch to another: the
// answer reaches neither the next account's databases, lists nor session.
#include "core/client/tests/LwPostFixture.h"

#include "common/util/OHelperFile.h"
#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/PullLiteWorkEvent.h"
#include "testing/TestTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lw_account_switch_test {
namespace {

using namespace clienttest;

constexpr uint32_t kOtherUid = 20002;
const char kFirstMobile[] = "13800000000";
const char kOtherMobile[] = "13900000000";

std::string workReply(const std::string& rawdata)
{
    return R"({"result":{"code":0,"msg":""},"rawdata":)" + rawdata + "}";
}

// A pulled task with its title.
std::string pulledTask(int64_t workid, const std::string& title)
{
    const std::string id = std::to_string(workid);
    return R"({"type":1,"workid":)" + id + R"(,"status":0,"ctime":1000,"mtime":1000,"attributes":[)"
           R"({"cateid":)" +
           id + R"(,"attrid":101,"masterid":)" + id + R"(,"slaveid":0,"value":0,"strval":")" + title +
           R"(","ctime":1000,"mtime":1000}]})";
}

// Holds the replies that pass through it until released; tells when one is held.
class Gate {
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_held;
        m_changed.notify_all();
        m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(60)), [this] { return m_open; });
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(20)),
                                  [this] { return m_held > 0; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    bool m_open = false;
};

class LwAccountSwitchTest : public LwPostFixture {
protected:
    void TearDown() override
    {
        gate.release();
        LwPostFixture::TearDown();
    }
    // The login answer of the fixture, for another user.
    ovtest::HttpReply loginReplyFor(uint32_t uid)
    {
        ovtest::HttpReply reply = loginReply(files->port());
        Json::Value body = parse(reply.body);
        body["rawdata"]["passport"]["uid"] = uid;
        body["rawdata"]["userinfo"]["uid"] = uid;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        reply.body = Json::writeString(builder, body);
        return reply;
    }
    // As the main window's 切换账号 does: a logout for good, the account
    // closed, then the login of the other one until its work set-up ran.
    void switchTo(const std::string& mobile, uint32_t uid)
    {
        client->UsrMngr()->Logout(false);
        client->CloseAccount();
        client->clear();
        cms.script(11000, 201, loginReplyFor(uid));
        client->SetAccount(mobile);
        client->SetPassword("secret");
        client->UsrMngr()->LoginByPassword();
        ASSERT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, 1, 20000));
        ASSERT_EQ(client->events(OrvanEvent::LOGIN_RESULT)[0]->ErrorCode(), Orvan::OK);
        ASSERT_EQ(client->GetMyUserId(), uid);
        LwBusiness* lw = client->LwMgr();
        ASSERT_TRUE(waitUntil([lw] { return lw->hasInited(); }));
    }
    std::vector<std::string> taskTitles()
    {
        std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
        lw().GetWorkList(1, 20, tasks);
        std::vector<std::string> titles;
        for (const auto& task : tasks)
            titles.push_back(task.title);
        return titles;
    }
    // Every pool task and work request of both accounts has ended.
    void settle()
    {
        ASSERT_TRUE(DrainPool());
        client->GetLiteWorkMdl()->wait_idle();
        ASSERT_TRUE(DrainPool());
    }

    Gate gate;
};

TEST_F(LwAccountSwitchTest, aWorkWhosePicturesUploadAcrossASwitchStaysTheFirstAccounts)
{
    files->setHandler([this](const ovtest::RecordedRequest&) {
        gate.hold();
        return ovtest::HttpReply::make(200, "https://img.test/lw/a1.png");
    });
    login();
    LWCORE::LW_ARTICLE_DATA post;
    post.type = 1;
    post.myworkid = "A-WORK-1";
    post.title = "A secret post";
    post.ctime = 1700000000123;
    post.html = "<p><img id=\"i1\"/></p>";
    post.imgs = {{"i1", localFile("one.png", "PNG-ONE")}};
    lw().TryPostLiteWork(post);
    ASSERT_TRUE(gate.waitHeld());

    switchTo(kOtherMobile, kOtherUid);
    gate.release();
    settle();
    EXPECT_TRUE(outboxRows().empty());
    EXPECT_EQ(client->count(OrvanEvent::LITEWORK_SEND), 0u);
    EXPECT_TRUE(requestsOf("work.post").empty());
    EXPECT_FALSE(OHelper::IsFileExist(lw().GetImgCacheFilePath("https://img.test/lw/a1.png")));

    // At the first account's next sign-in it goes out as its own work.
    work->setReply("work.post", workReply(R"({"workid":900001,"ctime":1700000000000})"));
    switchTo(kFirstMobile, kUid);
    ASSERT_TRUE(waitUntil([this] { return requestsOf("work.post").size() == 1; }));
    settle();
    const std::string sent = requestsOf("work.post")[0].body;
    EXPECT_NE(sent.find("A secret post"), std::string::npos) << sent;
    EXPECT_NE(sent.find("https://img.test/lw/a1.png"), std::string::npos) << sent;
    EXPECT_TRUE(outboxRows().empty()) << "accepted, so it left the outbox";
}

// A work's attachments are copied while the sign-in is not held: closing the
// account does not wait for a copy (here one whose file is a pipe that gives
// its bytes only when the test writes them).
TEST_F(LwAccountSwitchTest, closingTheAccountDoesNotWaitForTheCopyOfAnAttachment)
{
    login();
    const std::string pipe = local.file("plan.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    LWCORE::LW_ARTICLE_DATA post;
    post.type = 1;
    post.myworkid = "A-WORK-2";
    post.title = "A plan";
    post.ctime = 1700000000123;
    Orvan::FileInfo plan;
    plan.file_name = "plan.txt";
    plan.file_path = pipe;
    plan.file_size = 8;
    post.files = {plan};
    lw().TryPostLiteWork(post);
    // The copy has the pipe open (a writer may open it now) and waits for its bytes.
    int writer = -1;
    ASSERT_TRUE(waitUntil([&] { return (writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));

    std::atomic<bool> closed{false};
    std::thread closing([&] {
        client->UsrMngr()->Logout(false);
        client->CloseAccount();
        closed = true;
    });
    EXPECT_TRUE(waitUntil([&] { return closed.load(); }));
    EXPECT_EQ(::write(writer, "the plan", 8), 8);
    ::close(writer);
    closing.join();
    settle();
    EXPECT_EQ(client->count(OrvanEvent::LITEWORK_SEND), 0u) << "nothing told after the account closed";
}

TEST_F(LwAccountSwitchTest, aWorkPullAnsweredAfterASwitchReachesNeitherTheNextCacheNorItsLists)
{
    std::atomic<bool> holdNext{false};
    work->setResponder("work.pull", [&](const ovtest::FakeWorkServer::Request& request) {
        if (parse(request.body)["rawdata"]["work_types"] != parse("[1]") || !holdNext.exchange(false))
            return workReply("{}");
        gate.hold();
        return workReply(R"({"works":[)" + pulledTask(777, "A secret task") + "]}");
    });
    login();
    holdNext = true;
    lw().PullLiteWork(0, 20, 1);
    ASSERT_TRUE(gate.waitHeld());

    switchTo(kOtherMobile, kOtherUid);
    gate.release();
    settle();
    EXPECT_TRUE(taskTitles().empty());
    EXPECT_EQ(lw().QueryLiteWorkType(777), -1);
    for (const auto* pulled : client->events<PullLiteWorkEvent>(OrvanEvent::PULL_LITEWORK))
        EXPECT_TRUE(pulled->works.empty());

    // The next pull of the other account starts from nothing of the first's.
    lw().PullLiteWork(0, 20, 1);
    settle();
    const Json::Value last = parse(requestsOf("work.pull").back().body)["rawdata"];
    EXPECT_EQ(last.toStyledString().find("777"), std::string::npos);
    EXPECT_TRUE(taskTitles().empty());
}

TEST_F(LwAccountSwitchTest, anOwnPhotoUploadEndingAfterASwitchIsNotAnnouncedThroughTheNextSession)
{
    files->setHandler([this](const ovtest::RecordedRequest&) {
        gate.hold();
        return ovtest::HttpReply::make(200, "http://files.test/avatar/10086.png");
    });
    login();
    const std::string picture = local.file("me.png");
    ovtest::writeFile(picture, "PNGDATA");
    std::thread upload([this, picture, signIn = client->UsrMngr()->CurrentSignIn()] {
        client->UsrMngr()->SetMyPhoto(picture, signIn);
    });
    ASSERT_TRUE(gate.waitHeld());

    switchTo(kOtherMobile, kOtherUid);
    gate.release();
    upload.join();
    // A signature set afterwards shows the session is served in order.
    client->UsrMngr()->SetMySignature("B");
    ASSERT_TRUE(waitUntil([this] {
        for (const auto& update : im->receivedNamed("iq", "user"))
            if (update.find("action/signature"))
                return true;
        return false;
    }));
    for (const auto& update : im->receivedNamed("iq", "user"))
        EXPECT_EQ(update.find("action/avatar"), nullptr);
}

} // namespace
} // namespace lw_account_switch_test
