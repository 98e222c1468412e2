/*
 * Drives work and reply updates through the module against scripted server replies. The checks
 * cover the rawdata that was sent, the rows left in the cache and the values the request and
 * response objects report. The fixture first posts a work and a reply, so an update is the third
 * request and its body is receivedRawdata(2). Expected rows are columns joined with '|' in select
 * order. Each step has its own server time (1000, 1100, 3000, 4000), so a time in a row tells
 * which step wrote it.
 */
#include "sdk/litework/actions/lw_reply_update.h"
#include "sdk/litework/actions/lw_work_post.h"
#include "sdk/litework/actions/lw_work_reply.h"
#include "sdk/litework/actions/lw_work_update.h"
#include "sdk/litework/tests/LwActionFixture.h"

namespace lw_work_update_test {
namespace {

using namespace ov::litework;
using kqwf::SharedPtr;
using ovtest::HttpReply;

namespace {

// Work 500 and its reply 900 in the cache, posted the way the core posts them.
class LwWorkUpdateTest : public lwtest::LwActionFixture {
protected:
    // Replies must be scripted before the run that consumes them. The post request adds no
    // attachment itself, so rows 77 and 78 come from the server's reply alone.
    void SetUp() override
    {
        LwActionFixture::SetUp();
        server.setReply("work.post",
                        R"({"result":{"code":0},"rawdata":{"workid":500,"ctime":1000,"attachments":[)"
                        R"({"attrid":103,"slaveid":77,"strval":"a.png","mtime":1},)"
                        R"({"attrid":103,"slaveid":78,"strval":"b.png","mtime":1}]}})");
        SharedPtr<ILWRequestWorkPost> post(module->create_work_post());
        post->set_type(1);
        post->set_title("Old title");
        post->set_content("old content");
        // Two custom attributes are seeded so that a test can change one and see that the other
        // keeps its row.
        post->set_custom_attribute(2100, 0, "");
        post->set_custom_attribute(2101, 0, R"({"expires":1})");
        run<ILWResponseWorkPost>(post);

        server.setReply("work.reply",
                        R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900,"ctime":1100}})");
        SharedPtr<ILWRequestWorkReply> reply(module->create_work_reply());
        reply->set_workid(500);
        reply->set_content("a reply");
        run<ILWResponseWorkReply>(reply);
        // A fatal failure here keeps the test body from running on a wrong starting state. In the
        // work row 1000 is the ctime and the last 0 the mtime, which a successful update of the
        // work moves.
        ASSERT_EQ(workRows(), (std::vector<std::string>{"500|1|0|1000|0"}));
        ASSERT_EQ(replyRows(), (std::vector<std::string>{"500|900|0|1100|0"}));
    }

    // The cached attributes of work 500 itself, without the poster.
    std::vector<std::string> workAttributes()
    {
        // Attributes of a reply share cateid 500 but have the reply's id as masterid, so the
        // masterid condition keeps them out. The fixed order makes the rows comparable as a list,
        // and 6 is the number of selected columns.
        return rows("select attrid, slaveid, value, strval, ctime, mtime from attributes "
                    "where cateid=500 and masterid=500 and attrid<>104 order by attrid, slaveid",
                    6);
    }
};

// The server's attachment list is taken as the full truth, even when the request touched only a
// custom attribute.
TEST_F(LwWorkUpdateTest, customOnlyUpdateWithdrawsAttachmentsTheServerNoLongerLists)
{
    // Attachment 78 is listed and 77 is not; that absence is the whole signal for withdrawing 77.
    server.setReply("work.update",
                    R"({"result":{"code":0},"rawdata":{"workid":500,"mtime":3000,"attachments":[)"
                    R"({"cateid":500,"attrid":103,"masterid":500,"slaveid":78,"strval":"b.png",)"
                    R"("ctime":1000,"mtime":3000}]}})");
    SharedPtr<ILWRequestWorkUpdate> update(module->create_work_update());
    update->set_workid(500);
    update->set_custom_attribute(2101, 0, R"({"expires":2})");
    ILWResponseWorkUpdate* response = run<ILWResponseWorkUpdate>(update);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->attachment_count(), 1);
    // The ids and times go out as 0 because the client does not know them before the reply. The
    // empty "multi" and "unique" groups are sent as well.
    EXPECT_EQ(compact(receivedRawdata(2)),
              R"({"attributes":{"custom_unique":[{"attrid":2101,"cateid":0,"ctime":0,"masterid":0,"mtime":0,)"
              R"("slaveid":0,"strval":"{\"expires\":2}","value":0}],"multi":[],"unique":[]},)"
              R"("platform":"win","workid":500})");
    // A withdrawn attachment keeps its row: value becomes -1 and mtime the reply's 3000. Attribute
    // 2101 is written as a new value, so its ctime moves from 1000 to 3000 and its mtime stays 0,
    // while 2100 is untouched.
    EXPECT_EQ(workAttributes(), (std::vector<std::string>{
                                    "101|0|0|Old title|1000|0",
                                    "102|0|0|old content|1000|0",
                                    "103|77|-1|a.png|1000|3000",
                                    "103|78|0|b.png|1000|3000",
                                    "2100|0|0||1000|0",
                                    R"(2101|0|0|{"expires":2}|3000|0)",
                                }));
    EXPECT_EQ(workRows(), (std::vector<std::string>{"500|1|0|1000|3000"}));
    // The request's own attribute object is completed from the reply: it was sent with cateid 0
    // and now names work 500.
    EXPECT_EQ(update->custom_attribute(2101)->cateid(), 500);
}

// Unlike a custom attribute, a cached title keeps its ctime of 1000 and gets the update time in
// mtime.
TEST_F(LwWorkUpdateTest, titleUpdateRewritesOnlyTheCachedTitleText)
{
    // This reply has no "attachments" member at all, which counts as an empty list, so both 77 and
    // 78 end up withdrawn.
    server.setReply("work.update", R"({"result":{"code":0},"rawdata":{"workid":500,"mtime":3000}})");
    SharedPtr<ILWRequestWorkUpdate> update(module->create_work_update());
    update->set_workid(500);
    update->set_title("New title");
    // The new attachment is sent in "multi", but a row for it could only come from the server's
    // list, which this reply lacks.
    update->add_attachment("c.png");
    run<ILWResponseWorkUpdate>(update);

    EXPECT_EQ(
        compact(receivedRawdata(2)["attributes"]["multi"]),
        R"([{"attrid":103,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":0,"strval":"c.png","value":0}])");
    EXPECT_EQ(workAttributes(), (std::vector<std::string>{
                                    "101|0|0|New title|1000|3000",
                                    "102|0|0|old content|1000|0",
                                    "103|77|-1|a.png|1000|3000",
                                    "103|78|-1|b.png|1000|3000",
                                    "2100|0|0||1000|0",
                                    R"(2101|0|0|{"expires":1}|1000|0)",
                                }))
        << "the request's own attachment entry is not cached";
    EXPECT_EQ(update->title()->masterid(), 500);
    EXPECT_EQ(update->title()->mtime(), 3000);
}

// Work 501 was never posted here, so the cache has neither a work row nor attribute rows for it. A
// successful update changes existing title and content rows but creates none, and it adds no work
// row either.
TEST_F(LwWorkUpdateTest, titleOfAWorkWithoutTitleRowStaysAbsent)
{
    server.setReply("work.update", R"({"result":{"code":0},"rawdata":{"workid":501,"mtime":3000}})");
    SharedPtr<ILWRequestWorkUpdate> update(module->create_work_update());
    update->set_workid(501);
    update->set_title("New title");
    update->set_content("new content");
    run<ILWResponseWorkUpdate>(update);

    EXPECT_TRUE(rows("select * from attributes where cateid=501", 1).empty());
    EXPECT_EQ(workRows(), (std::vector<std::string>{"500|1|0|1000|0"}));
}

// A reply update carries a single "custom_unique" group, without the "multi" and "unique" groups
// of a work update.
TEST_F(LwWorkUpdateTest, replyUpdateSendsAndCachesOnlyCustomAttributes)
{
    server.setReply("reply.update",
                    R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900,"mtime":4000}})");
    SharedPtr<ILWRequestReplyUpdate> update(module->create_reply_update());
    update->set_workid(500);
    update->set_replyid(900);
    update->set_custom_attribute(2100, 1, "closed");
    // Attribute 3000 is accepted by the setter but must be missing from the sent body below, where
    // only 2100 appears.
    update->set_custom_attribute(3000, 1, "ignored");
    ILWResponseReplyUpdate* response = run<ILWResponseReplyUpdate>(update);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->replyid(), 900);
    EXPECT_EQ(compact(receivedRawdata(2)),
              R"({"attributes":{"custom_unique":[{"attrid":2100,"cateid":0,"ctime":0,"masterid":0,"mtime":0,)"
              R"("slaveid":0,"strval":"closed","value":1}]},"platform":"win","replyid":900,"workid":500})");
    // The work and its reply can both hold attribute 2100 under cateid 500; masterid tells them
    // apart. The work's row keeps its empty text, and the reply gets a new row with ctime 4000.
    EXPECT_EQ(rows("select cateid, attrid, masterid, value, strval, ctime from attributes where attrid=2100 "
                   "order by masterid",
                   6),
              (std::vector<std::string>{"500|2100|500|0||1000", "500|2100|900|1|closed|4000"}));
    EXPECT_EQ(replyRows(), (std::vector<std::string>{"500|900|0|1100|4000"}));
    // The parent work's mtime stays 0, since only the reply was updated.
    EXPECT_EQ(workRows(), (std::vector<std::string>{"500|1|0|1000|0"}));
}

// Covers both ways to fail: a negative result code under HTTP 200, and an HTTP error whose body
// alone would read as success.
TEST_F(LwWorkUpdateTest, failedUpdatesChangeNothing)
{
    // The snapshot is taken once, before the loop, so the second round would also show a change
    // left behind by the first.
    const std::vector<std::string> before = allRows();
    // Both bodies carry valid ids and mtime 5, so a value taken over by mistake would be visible
    // in the checks.
    for (const HttpReply& failure :
         {HttpReply::make(200,
                          R"({"result":{"code":-14003},"rawdata":{"workid":500,"replyid":900,"mtime":5}})"),
          HttpReply::make(404,
                          R"({"result":{"code":0},"rawdata":{"workid":500,"replyid":900,"mtime":5}})")}) {
        server.setReply("work.update", failure);
        server.setReply("reply.update", failure);
        SharedPtr<ILWRequestWorkUpdate> update(module->create_work_update());
        update->set_workid(500);
        update->set_title("Never");
        update->set_custom_attribute(2100, 9, "");
        ILWResponseWorkUpdate* updated = run<ILWResponseWorkUpdate>(update);
        SharedPtr<ILWRequestReplyUpdate> replyUpdate(module->create_reply_update());
        replyUpdate->set_workid(500);
        replyUpdate->set_replyid(900);
        replyUpdate->set_custom_attribute(2100, 9, "");
        ILWResponseReplyUpdate* replyUpdated = run<ILWResponseReplyUpdate>(replyUpdate);

        // A failed call still yields a response object, but its mtime stays 0 instead of the 5 in
        // the body.
        ASSERT_TRUE(updated && replyUpdated);
        EXPECT_EQ(updated->mtime(), 0);
        EXPECT_EQ(replyUpdated->mtime(), 0);
        EXPECT_EQ(allRows(), before) << failure.body;
        // The request is not completed either: the title keeps masterid 0, where a success fills
        // in the work id.
        EXPECT_EQ(update->title()->masterid(), 0);
    }
}

} // namespace

} // namespace
} // namespace lw_work_update_test
