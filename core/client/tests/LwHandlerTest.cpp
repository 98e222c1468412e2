// The result handler as the work module calls it: requests executed against
// the fake work server by a signed-in client, their results read back as the
// GUI's events.
#include "core/client/tests/LwLoginFixture.h"

#include "core/litework/LwPostReplyEvent.h"
#include "core/litework/LwPostResultEvent.h"
#include "core/litework/LwReplyReadResultEvent.h"
#include "core/litework/LwWorReadResultEvent.h"
#include "core/litework/PullReplyEvent.h"
#include "sdk/litework/actions/ilw_reply_read.h"
#include "sdk/litework/actions/ilw_work_delete.h"
#include "sdk/litework/actions/ilw_work_post.h"
#include "sdk/litework/actions/ilw_work_read_detail.h"
#include "sdk/litework/actions/ilw_work_reply.h"
#include "testing/net/FakeHttpServer.h"

#include "common/util/OHelperFile.h"

namespace lw_handler_test {
namespace {

using namespace clienttest;

namespace {

std::string reply(const std::string& rawdata, int code = 0)
{
    return R"({"result":{"code":)" + std::to_string(code) + R"(,"msg":""},"rawdata":)" + rawdata + "}";
}

// An empty indentation makes the writer put everything on one line, without the line breaks and
// tabs of its default style.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// A reply of work 77 whose content shows one picture.
Json::Value pulledReply(int64_t replyid, int status, const std::string& pictureUrl)
{
    Json::Value content(Json::objectValue);
    content["html"] = "<p>reply</p>";
    content["from"] = "pc";
    // Indexing a null value with 0 turns it into an array, so imgs becomes a list with one object.
    content["imgs"][0]["url"] = pictureUrl;
    Json::Value r(Json::objectValue);
    r["replyid"] = Json::Int64(replyid);
    r["workid"] = 77;
    // The pull test uses 0 for a reply that is there and -1 for one that was removed.
    r["status"] = status;
    r["ctime"] = 100;
    r["mtime"] = 100;
    Json::Value a(Json::objectValue);
    a["cateid"] = 77;
    a["attrid"] = 201;
    a["masterid"] = Json::Int64(replyid);
    a["slaveid"] = 0;
    a["value"] = 0;
    // The content is JSON inside a JSON string: it is written to text here and escaped when the
    // whole page is written. The client therefore has to parse twice to reach html and imgs.
    a["strval"] = compact(content);
    a["ctime"] = 100;
    a["mtime"] = 100;
    r["attributes"].append(a);
    return r;
}

// Gives the tests the module's request interface, so they can execute requests themselves and
// watch the events that the results raise.
class LwHandlerTest : public LwLoginFixture {
protected:
    ov::litework::ILiteWorkModule* module() { return client->GetLiteWorkMdl(); }
    // Posts a task the way the GUI's post does: the outbox holds it under its local id first.
    void post(const std::string& myworkid)
    {
        // The row and the request share the local id. Without the row there would be nothing for
        // the result to mark as failed or to remove.
        LWCORE::LW_ARTICLE_DATA task;
        task.type = 1;
        task.myworkid = myworkid;
        task.title = "Task " + myworkid;
        client->DataModel()->GetLwSwapDB().AddSwapWork(task);
        ov::litework::ILWRequestWorkPost* request = module()->create_work_post();
        // The local id is sent as the request id, and it is what the result event returns as
        // myworkid.
        request->set_reqid(myworkid.c_str());
        request->set_type(1);
        request->set_title(task.title.c_str());
        module()->execute(request);
    }
};

TEST_F(LwHandlerTest, postResultCleansOrMarksTheOutboxAndRaisesEvent41)
{
    login();
    work->setReply("work.post", reply("{}", -14003));
    post("LOCAL-A");
    // The first result must be in before the server's answer is changed, or LOCAL-A might be
    // accepted with the second answer.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_POST_RESULT, 1, 20000));
    work->setReply("work.post", reply(R"({"workid":9001,"ctime":5})"));
    post("LOCAL-B");
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_POST_RESULT, 2, 20000));

    const auto results = client->events<LwPostResultEvent>(OrvanEvent::LW_POST_RESULT);
    // The event reports a plain -1, not the server's -14003, and its ErrorCode stays OK, so a
    // receiver has to look at result to notice the failure.
    EXPECT_EQ(results[0]->result, -1);
    EXPECT_EQ(results[0]->workid, 0);
    EXPECT_EQ(results[0]->myworkid, "LOCAL-A");
    EXPECT_EQ(results[0]->ErrorCode(), Orvan::OK);
    EXPECT_EQ(results[1]->result, 0);
    EXPECT_EQ(results[1]->workid, 9001);
    EXPECT_EQ(results[1]->myworkid, "LOCAL-B");

    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    client->LwMgr()->GetWorkList(1, 20, tasks);
    std::vector<std::string> listed;
    for (const auto& t : tasks)
        listed.push_back(t.myworkid.empty() ? std::to_string(t.workid) : t.myworkid + "/" + std::to_string(t.sendstate));
    // LOCAL-A stays in the outbox with sendstate -1 and is listed first. LOCAL-B's outbox row is
    // gone and the work appears under its server id 9001.
    EXPECT_EQ(listed, (std::vector<std::string>{"LOCAL-A/-1", "9001"}));
}

TEST_F(LwHandlerTest, replyPullRaisesRemovedThenPulledRepliesWithTheirPicturesFetchedOnce)
{
    ovtest::FakeHttpServer web;
    ovtest::HttpReply picture;
    picture.body = "picture bytes";
    web.setDefaultReply(picture);
    const std::string url = web.url("/lw/r/1.png");
    Json::Value page(Json::objectValue);
    // The page lists 12, 11, 10 and all three show the same picture, so the order of the ids and
    // the number of downloads can both be checked.
    page["replys"].append(pulledReply(12, 0, url));
    page["replys"].append(pulledReply(11, -1, url));
    page["replys"].append(pulledReply(10, 0, url));
    work->setReply("reply.pull", reply(compact(page)));
    // Reply pictures are uploaded to, and fetched from, the login's file server.
    cms.script(11000, 201, loginReply(web.port(), "http"));
    // The file server's address comes with the login reply, so it had to be scripted before this
    // call.
    login();

    const std::string reqid = client->LwMgr()->PullReply(77, 0, 20);
    EXPECT_FALSE(reqid.empty());
    // One page raises two events here: the first for the removed reply 11, the second for replies
    // 10 and 12.
    ASSERT_TRUE(client->waitFor(OrvanEvent::PULL_REPLY, 2, 20000));
    auto events = client->events<PullReplyEvent>(OrvanEvent::PULL_REPLY);
    EXPECT_EQ(events[0]->removedreplyids, std::vector<int64_t>{11});
    // The removal event has no request id, so a caller matching on reqid sees just the second
    // event as its answer.
    EXPECT_TRUE(events[0]->reqid.empty());
    EXPECT_TRUE(events[0]->replyids.empty());
    // The ids come in ascending order although the page had 12 before 10.
    EXPECT_EQ(events[1]->replyids, (std::vector<int64_t>{10, 12}));
    EXPECT_EQ(events[1]->reqid, reqid);
    EXPECT_EQ(events[1]->workid, 77);
    EXPECT_EQ(events[1]->ErrorCode(), Orvan::OK);
    EXPECT_EQ(ovtest::readFile(client->LwMgr()->GetImgCacheFilePath(url)), "picture bytes");
    // Two replies show the same address, but it is downloaded once.
    EXPECT_EQ(web.requests().size(), 1u);

    LWCORE::LW_REPLY_DATA shown;
    client->LwMgr()->GetReplyData(77, 12, shown);
    EXPECT_EQ(shown.html, "<p>reply</p>");
    EXPECT_EQ(shown.imgs, std::vector<std::string>{url});
    // A reply the cache does not hold leaves the record as it was.
    client->LwMgr()->GetReplyData(77, 99, shown);
    EXPECT_EQ(shown.replyid, 12);
    EXPECT_EQ(shown.html, "<p>reply</p>");

    // The same page again: the cached picture is not fetched again.
    client->LwMgr()->PullReply(77, 0, 20);
    // Two events from the first pull and two from this one, so index 3 is the second page's list
    // of replies.
    ASSERT_TRUE(client->waitFor(OrvanEvent::PULL_REPLY, 4, 20000));
    EXPECT_EQ(client->events<PullReplyEvent>(OrvanEvent::PULL_REPLY)[3]->replyids, (std::vector<int64_t>{10, 12}));
    EXPECT_EQ(web.requests().size(), 1u);

    // A refused pull carries its code and nothing else.
    work->setReply("reply.pull", reply("{}", -14002));
    // Pull type 1 instead of 0, so the event's pulltype can be seen to come from the request.
    const std::string refused = client->LwMgr()->PullReply(77, 1, 20);
    ASSERT_TRUE(client->waitFor(OrvanEvent::PULL_REPLY, 5, 20000));
    // The list fetched earlier is a snapshot without the new event, so it is read again.
    events = client->events<PullReplyEvent>(OrvanEvent::PULL_REPLY);
    // The server's -14002 arrives as the positive 14002.
    EXPECT_EQ(static_cast<int>(events[4]->ErrorCode()), 14002);
    EXPECT_EQ(events[4]->reqid, refused);
    EXPECT_EQ(events[4]->pulltype, 1);
    EXPECT_EQ(events[4]->workid, 77);
    EXPECT_TRUE(events[4]->replyids.empty());
    EXPECT_TRUE(events[4]->removedreplyids.empty());
}

TEST_F(LwHandlerTest, readMarkAndReadDetailResultsReachTheGui)
{
    work->setReply("reply.read", reply("{}"));
    // The second masterid is 4294967301, which is 2^32 + 5. Cut to 32 bits it gives the 5 expected
    // in readuids.
    work->setReply("work.read_detail",
                   reply(R"({"attributes":[{"attrid":401,"masterid":10002,"slaveid":77,"value":12},)"
                         R"({"attrid":401,"masterid":4294967301,"slaveid":77,"value":12}]})"));
    login();
    ov::litework::ILWRequestReplyRead* read = module()->create_reply_read();
    read->set_workid(77);
    read->set_replyid(12);
    module()->execute(read);
    ov::litework::ILWRequestWorkReadDetail* detail = module()->create_work_read_detail();
    detail->set_workid(77);
    module()->execute(detail);

    // The two requests are independent, so each result is awaited by its own event type and no
    // order between them is assumed.
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_REPLY_READ_RESULT, 1, 20000));
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_WORK_READ_RESULT, 1, 20000));
    auto* readEvent = client->events<LwReplyReadResultEvent>(OrvanEvent::LW_REPLY_READ_RESULT)[0];
    EXPECT_EQ(readEvent->workid, 77);
    EXPECT_EQ(readEvent->replyid, 12);
    auto* detailEvent = client->events<LwWorReadResultEvent>(OrvanEvent::LW_WORK_READ_RESULT)[0];
    EXPECT_EQ(detailEvent->workid, 77);
    EXPECT_EQ(detailEvent->readuids, (std::vector<uint32_t>{10002, 5})); // the reader's id in 32 bits
}

TEST_F(LwHandlerTest, onlyARefusedReplyIsReportedOfTheActionsWithoutAResultOfTheirOwn)
{
    work->setReply("work.reply", reply("{}", -14006));
    work->setReply("work.delete", reply("{}"));
    login();
    // Counting events of all types lets the last check notice any extra event, whatever its type.
    const size_t before = client->types().size();
    ov::litework::ILWRequestWorkDelete* removal = module()->create_work_delete();
    removal->set_workid(77);
    // The delete succeeds and must raise nothing. It is executed before the reply, so it cannot be
    // overlooked as simply not started yet.
    module()->execute(removal);
    ov::litework::ILWRequestWorkReply* answer = module()->create_work_reply();
    answer->set_workid(77);
    answer->set_content("{}");
    module()->execute(answer);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LW_POST_REPLY, 1, 20000));
    // Lets both requests finish before the total is compared, so a late event from the delete
    // would still be counted.
    module()->wait_idle();
    // As with a refused pull, the server's negative code is passed on as a positive number.
    EXPECT_EQ(client->events<LwPostReplyEvent>(OrvanEvent::LW_POST_REPLY)[0]->result, 14006);
    EXPECT_EQ(client->types().size(), before + 1);
}

} // namespace

} // namespace
} // namespace lw_handler_test
