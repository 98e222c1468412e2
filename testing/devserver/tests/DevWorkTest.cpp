// Works and replies through the development server as signed-in clients meet
// them: a task one posts reaches its members' next pull, a reply one writes
// (without a chat room, or through the task's room) is stored with the
// server's id and reaches every member's client through the pull the server's
// notice starts, and a reply to a work the writer was not sent is refused and
// stored nowhere. Changes to a task (its due time, a like, closing it,
// deleting it, taking a member off) reach the members' clients the same way,
// and the creator's client learns who has read it. The second client runs in
// a child process, as the IM session is one per process.
#include "common/util/OHelperId.h"
#include "core/client/LwBusiness.h"
#include "core/client/UserMngr.h"
#include "core/litework/LiteWorkSendEvent.h"
#include "core/litework/LwPostReplyEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "core/litework/LwWorReadResultEvent.h"
#include "sdk/litework/actions/ilw_work_hide.h"
#include "sdk/litework/actions/ilw_work_like.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/ChildPeer.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/devserver/DevServerProcess.h"
#include "testing/devserver/tests/DevClientSupport.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace dev_work_test {
namespace {

using namespace clienttest;
using namespace devtest;
using ovtest::ChildPeer;
using ovtest::DevServerProcess;
using ovtest::LineChannel;
using ovtest::waitUntil;

namespace {

const char kPeerVar[] = "ORVAN_DEVWORK_PEER";
constexpr uint32_t kZhang = 10001; // 13800000001, signs in here
constexpr uint32_t kLi = 10002;    // 13800000002, signs in in the child
constexpr int kTask = 1;

// A task as the task editor fills it, sent to the members besides its creator.
LWCORE::LW_ARTICLE_DATA NewTask(const std::string& title, const std::vector<uint32_t>& members)
{
    LWCORE::LW_ARTICLE_DATA work;
    work.myworkid = OHelper::NewGuidString();
    work.sendstate = 1;
    work.type = kTask;
    work.title = title;
    work.creatorid = kZhang;
    work.html = "<p>" + title + "</p>";
    work.summary = title;
    work.expires = 4102444799000; // 2099-12-31
    work.advance_time = 1;
    work.taskuids = members;
    return work;
}

// A reply as the reader composes it.
LWCORE::LW_REPLY_DATA NewReply(int64_t workid, uint32_t author, const std::string& text)
{
    LWCORE::LW_REPLY_DATA reply;
    reply.workid = workid;
    reply.localid = OHelper::NewGuidString();
    reply.kind = 1;
    reply.sendstate = kTask;
    reply.fromuid = author;
    reply.html = text;
    return reply;
}

// The id of the task with this title in the client's task list, 0 for none.
int64_t TaskId(RecordingClient& client, const std::string& title)
{
    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    client.LwMgr()->GetWorkList(kTask, 50, tasks);
    for (const LWCORE::LW_ARTICLE_DATA& task : tasks)
        if (task.title == title)
            return task.workid;
    return 0;
}

// The cached reply of the work whose body holds the text; replyid 0 for none.
LWCORE::LW_REPLY_DATA FindReply(RecordingClient& client, int64_t workid, const std::string& text)
{
    std::vector<LWCORE::LW_REPLY_DATA> replies;
    client.LwMgr()->GetReplyData(workid, replies);
    for (const LWCORE::LW_REPLY_DATA& reply : replies)
        if (reply.html.find(text) != std::string::npos)
            return reply;
    return LWCORE::LW_REPLY_DATA();
}

LWCORE::LW_ARTICLE_DATA TaskData(RecordingClient& client, int64_t workid)
{
    LWCORE::LW_ARTICLE_DATA work;
    client.LwMgr()->GetLiteWorkData(workid, kTask, work);
    return work;
}

bool LikedBy(RecordingClient& client, int64_t workid, uint32_t uid)
{
    const std::vector<uint32_t> likes = TaskData(client, workid).likeuids;
    return std::find(likes.begin(), likes.end(), uid) != likes.end();
}

size_t ReplyCount(RecordingClient& client, int64_t workid)
{
    std::vector<LWCORE::LW_REPLY_DATA> replies;
    client.LwMgr()->GetReplyData(workid, replies);
    return replies.size();
}

// 李娜: answers each command of the parent with one line, "ok ..." or "fail ...".
int RunPeer(LineChannel& parent)
{
    Peer peer;
    if (const int failed = StartPeer(parent, 300, peer))
        return failed;
    RecordingClient* client = peer.client.get();
    std::string line;
    parent.send("ok");
    while (parent.read(line, 60000)) {
        std::istringstream in(line);
        std::string cmd, text;
        int64_t workid = 0;
        in >> cmd;
        if (cmd == "quit") {
            client->UsrMngr()->Logout(false);
            parent.send("ok");
            return 0;
        }
        if (cmd == "task") {
            std::getline(in >> std::ws, text);
            int64_t found = 0;
            const bool seen = waitUntil([&] { return (found = TaskId(*client, text)) != 0; }, kWaitMs);
            parent.send(seen ? "ok " + std::to_string(found) : "fail " + line);
            continue;
        }
        in >> workid;
        std::getline(in >> std::ws, text);
        if (cmd == "room") {
            client->LwMgr()->ApplyChatRoom(workid);
            const bool up = waitUntil([&] { return bool(client->LwMgr()->GetChatRoom(workid)); }, kWaitMs);
            parent.send(up ? "ok" : "fail " + line);
        } else if (cmd == "delete") {
            const int64_t replyid = std::stoll(text);
            client->LwMgr()->PostDelReply(workid, replyid);
            parent.send("ok");
        } else if (cmd == "notask") {
            parent.send(TaskId(*client, text) == 0 ? "ok" : "fail " + line);
        } else if (cmd == "reply") {
            client->LwMgr()->PostReply(NewReply(workid, kLi, text));
            LWCORE::LW_REPLY_DATA held;
            const bool stored =
                waitUntil([&] { return (held = FindReply(*client, workid, text)).replyid != 0; }, kWaitMs);
            parent.send(stored ? "ok " + std::to_string(held.replyid) : "fail " + line);
        } else if (cmd == "replies") {
            const size_t expected = std::stoul(text);
            const bool all = waitUntil([&] { return ReplyCount(*client, workid) == expected; }, kWaitMs);
            parent.send(all ? "ok"
                            : "fail " + line + " holds " + std::to_string(ReplyCount(*client, workid)));
        } else if (cmd == "forge") {
            const size_t refusals = client->count(OrvanEvent::LW_POST_REPLY);
            client->LwMgr()->PostReply(NewReply(workid, kLi, text));
            const bool refused =
                client->waitFor(OrvanEvent::LW_POST_REPLY, refusals + 1, kWaitMs) &&
                client->events<LwPostReplyEvent>(OrvanEvent::LW_POST_REPLY)[refusals]->result == 14006;
            parent.send(refused && FindReply(*client, workid, text).replyid == 0 ? "ok" : "fail " + line);
        } else if (cmd == "gone") {
            parent.send(waitUntil([&] { return TaskId(*client, text) == 0; }, kWaitMs) ? "ok"
                                                                                       : "fail " + line);
        } else if (cmd == "read") {
            const size_t reads = client->count(OrvanEvent::LW_REPLY_READ_RESULT);
            client->LwMgr()->PostRead(workid, client->LwMgr()->GetLastestReply(workid));
            const bool marked = client->waitFor(OrvanEvent::LW_REPLY_READ_RESULT, reads + 1, kWaitMs);
            parent.send(marked ? "ok" : "fail " + line);
        } else if (cmd == "expires") {
            const int64_t expires = std::stoll(text);
            const bool moved =
                waitUntil([&] { return TaskData(*client, workid).expires == expires; }, kWaitMs);
            parent.send(moved
                            ? "ok"
                            : "fail " + line + " holds " + std::to_string(TaskData(*client, workid).expires));
        } else if (cmd == "closed") {
            const bool closed = waitUntil([&] { return TaskData(*client, workid).taskstatus == 1; }, kWaitMs);
            parent.send(closed ? "ok" : "fail " + line);
        } else if (cmd == "like" || cmd == "hide") {
            // Actions the work module offers beyond what the work views send.
            ov::litework::ILiteWorkModule* module = LwBusiness::PublishedWorkModule();
            if (cmd == "like") {
                kqwf::SharedPtr<ov::litework::ILWRequestWorkLike> like(module->create_work_like());
                like->set_workid(workid);
                like->set_like(1);
                module->execute(like.get());
            } else {
                kqwf::SharedPtr<ov::litework::ILWRequestWorkHide> hide(module->create_work_hide());
                hide->set_workid(workid);
                module->execute(hide.get());
            }
            const bool cached = waitUntil(
                [&] {
                    return cmd == "like" ? LikedBy(*client, workid, kLi)
                                         : TaskData(*client, workid).hidevalue == 0;
                },
                kWaitMs);
            parent.send(cached ? "ok" : "fail " + line);
        } else {
            parent.send("fail unknown " + line);
        }
    }
    return 4;
}

// Posts the task through the outbox, sending it when it is stored as the task
// list does; its server id, 0 when the post failed.
int64_t Post(RecordingClient& client, const LWCORE::LW_ARTICLE_DATA& task)
{
    const size_t stored = client.count(OrvanEvent::LITEWORK_SEND);
    const size_t before = client.count(OrvanEvent::LW_POST_RESULT);
    client.LwMgr()->TryPostLiteWork(task);
    if (!client.waitFor(OrvanEvent::LITEWORK_SEND, stored + 1, kWaitMs))
        return 0;
    auto* ready = client.events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND)[stored];
    if (ready->ErrorCode() != Orvan::OK)
        return 0;
    client.LwMgr()->PostLiteWork(ready->work);
    if (!client.waitFor(OrvanEvent::LW_POST_RESULT, before + 1, kWaitMs))
        return 0;
    const auto* result = client.events<LwPostResultEvent>(OrvanEvent::LW_POST_RESULT)[before];
    return result->result == 0 && result->myworkid == task.myworkid ? result->workid : 0;
}

// 张伟 signed in to a development server of the test's own, and 李娜 in a
// child process: the child runs the same test, and its set-up plays her part.
class DevWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ChildPeer::IsPeer(kPeerVar)) {
            LineChannel parent = ChildPeer::ParentChannel();
            ::_exit(RunPeer(parent));
        }
        state = std::make_unique<ovtest::TempDir>();
        folders = std::make_unique<ClientFolders>("unset");
        const std::string config = folders->program.file("config/app.cfg");
        server = std::make_unique<DevServerProcess>(state->path(), config);
        ASSERT_TRUE(server->waitReady()) << ovtest::readFile(state->file("devserver.log"));
        li = std::make_unique<ChildPeer>(kPeerVar);
        zhang = StartClient();
        ASSERT_TRUE(zhang);
        ASSERT_EQ(Orvan::OK, SignIn(*zhang, "13800000001", kPassword));
        ASSERT_EQ("ok", li->ask("setup " + config, 30000));
    }
    // The end of a test that ran through: 李娜 quits, 张伟 signs off, the server stops.
    void finish()
    {
        EXPECT_EQ("ok", li->ask("quit"));
        EXPECT_EQ(0, li->reap(10000));
        zhang.reset();
        EXPECT_EQ(0, server->stop());
    }

    std::unique_ptr<ovtest::TempDir> state;
    std::unique_ptr<ClientFolders> folders;
    std::unique_ptr<DevServerProcess> server;
    std::unique_ptr<ChildPeer> li;
    std::unique_ptr<RecordingClient> zhang;
};

TEST_F(DevWorkTest, postedTasksAndRepliesReachTheirMembersAndNobodyElse)
{
    // A task for 张伟 alone, then one for 李娜 too: she finds the second at her
    // next pull, and that pull, above the first task's id, leaves the first out.
    const int64_t own = Post(*zhang, NewTask("个人备忘", {}));
    ASSERT_NE(0, own);
    const int64_t shared = Post(*zhang, NewTask("联调问题清单", {kLi}));
    ASSERT_GT(shared, own);
    EXPECT_EQ("ok " + std::to_string(shared), li->ask("task 联调问题清单"));
    EXPECT_EQ("ok", li->ask("notask 0 个人备忘"));

    // 李娜's reply is stored under the server's id; the server's notice makes
    // 张伟's client pull it, with its author and time.
    const std::string answer = li->ask("reply " + std::to_string(shared) + " 第三条已经修复");
    ASSERT_EQ(0u, answer.find("ok ")) << answer;
    const int64_t replyid = std::stoll(answer.substr(3));
    LWCORE::LW_REPLY_DATA held;
    ASSERT_TRUE(waitUntil([&] { return (held = FindReply(*zhang, shared, "第三条已经修复")).replyid != 0; },
                          kWaitMs));
    EXPECT_EQ(replyid, held.replyid);
    EXPECT_EQ(kLi, held.fromuid);
    EXPECT_GT(held.ctime, 0);

    // 张伟's answer comes back to his own client by the same pull and reaches 李娜.
    zhang->LwMgr()->PostReply(NewReply(shared, kZhang, "好的，我来验证"));
    ASSERT_TRUE(waitUntil([&] { return FindReply(*zhang, shared, "好的，我来验证").replyid != 0; }, kWaitMs));
    const LWCORE::LW_REPLY_DATA mine = FindReply(*zhang, shared, "好的，我来验证");
    EXPECT_GT(mine.replyid, replyid);
    EXPECT_EQ(kZhang, mine.fromuid);
    EXPECT_EQ("ok", li->ask("replies " + std::to_string(shared) + " 2"));

    // Both open the task's chat room, as the reader does; a reply goes through
    // the room and both clients pull it when the room announces it.
    EXPECT_EQ("ok", li->ask("room " + std::to_string(shared)));
    zhang->LwMgr()->ApplyChatRoom(shared);
    ASSERT_TRUE(waitUntil([&] { return bool(zhang->LwMgr()->GetChatRoom(shared)); }, kWaitMs));
    zhang->LwMgr()->PostReply(NewReply(shared, kZhang, "聊天室里的回复"));
    ASSERT_TRUE(waitUntil([&] { return FindReply(*zhang, shared, "聊天室里的回复").replyid != 0; }, kWaitMs));
    EXPECT_GT(FindReply(*zhang, shared, "聊天室里的回复").replyid, mine.replyid);
    EXPECT_EQ("ok", li->ask("replies " + std::to_string(shared) + " 3"));

    // 李娜 deletes her first reply; 张伟's client drops it at the pull the server's notice starts.
    EXPECT_EQ("ok", li->ask("delete " + std::to_string(shared) + " " + std::to_string(replyid)));
    EXPECT_TRUE(waitUntil([&] { return FindReply(*zhang, shared, "第三条已经修复").replyid == 0; }, kWaitMs));
    EXPECT_EQ(2u, ReplyCount(*zhang, shared));

    // A reply forged onto the task 李娜 was not sent is refused; 张伟's next
    // pull of that task finds no reply.
    EXPECT_EQ("ok", li->ask("forge " + std::to_string(own) + " 我也来看看"));
    const size_t pulls = zhang->count(OrvanEvent::PULL_REPLY);
    zhang->LwMgr()->PullReply(own, 0, 10);
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::PULL_REPLY, pulls + 1, kWaitMs));
    EXPECT_EQ(0u, ReplyCount(*zhang, own));

    finish();
}

TEST_F(DevWorkTest, changesOfATaskReachItsMembersAndTheCreatorLearnsWhoReadIt)
{
    const int64_t review = Post(*zhang, NewTask("需求评审", {kLi}));
    const int64_t scratch = Post(*zhang, NewTask("临时任务", {kLi}));
    ASSERT_NE(0, review);
    ASSERT_NE(0, scratch);
    EXPECT_EQ("ok " + std::to_string(review), li->ask("task 需求评审"));
    EXPECT_EQ("ok " + std::to_string(scratch), li->ask("task 临时任务"));

    // 李娜 opens the task; the read detail 张伟's client asks for names her.
    EXPECT_EQ("ok", li->ask("read " + std::to_string(review)));
    const size_t details = zhang->count(OrvanEvent::LW_WORK_READ_RESULT);
    zhang->LwMgr()->ReqeustReadDetail(review);
    ASSERT_TRUE(zhang->waitFor(OrvanEvent::LW_WORK_READ_RESULT, details + 1, kWaitMs));
    const auto* detail = zhang->events<LwWorReadResultEvent>(OrvanEvent::LW_WORK_READ_RESULT)[details];
    EXPECT_EQ(review, detail->workid);
    EXPECT_EQ(std::vector<uint32_t>{kLi}, detail->readuids);

    // A new due time and her like reach the other's client at the pull the notice starts.
    const int64_t due = 4133894399000; // 2100-12-31
    zhang->LwMgr()->ModTaskEndTime(review, due, 2);
    EXPECT_EQ("ok", li->ask("expires " + std::to_string(review) + " " + std::to_string(due)));
    EXPECT_EQ("ok", li->ask("like " + std::to_string(review)));
    EXPECT_TRUE(waitUntil([&] { return LikedBy(*zhang, review, kLi); }, kWaitMs));

    // Closed, the task shows closed to her; hidden by her, it stays in his list.
    zhang->LwMgr()->CloseTask(review, "评审通过");
    EXPECT_EQ("ok", li->ask("closed " + std::to_string(review)));
    EXPECT_EQ("ok", li->ask("hide " + std::to_string(scratch)));

    // A deleted task, and one she is taken off, leave her list.
    zhang->LwMgr()->DeleteLiteWork(scratch);
    EXPECT_EQ("ok", li->ask("gone 0 临时任务"));
    zhang->LwMgr()->PostWorkSetMember(kZhang, review, {kLi}, {});
    EXPECT_EQ("ok", li->ask("gone 0 需求评审"));
    EXPECT_NE(0, TaskId(*zhang, "需求评审"));

    finish();
}

} // namespace

} // namespace
} // namespace dev_work_test
