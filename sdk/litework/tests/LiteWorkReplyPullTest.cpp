/*
 * Drives reply pulls through the module against a fake server and checks the cursors a request
 * carried, the response the handler received, and the rows and settings left in the cache. A work
 * item has three cursors, its highest reply id, lowest reply id and latest time, and its next pull
 * sends them back. Order therefore matters: one pull must have stored its page before the next
 * reads the cursors. Small JSON builders make the server's pages, and parameterised suites cover
 * merging, failed replies and refused inserts.
 */
#include "sdk/litework/tests/LwPullFixture.h"

#include "sdk/litework/pulls/ilw_reply_pull.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace lite_work_reply_pull_test {
namespace {

using ov::litework::ILWRequestReplyPull;
using ov::litework::ILWResponseReplyPull;

namespace {

// Pastes rawdata in unquoted, so it must already be JSON text. The code 0 marks the reply as a
// success.
std::string ok(const std::string& rawdata)
{
    return R"({"result":{"code":0},"rawdata":)" + rawdata + "}";
}

// A status of -1 makes the reply count as deleted. The attributes argument is the inside of a JSON
// array: objects joined by commas, or nothing for an empty array.
std::string reply(int64_t work, int64_t id, int status, int64_t ctime, int64_t mtime,
                  const std::string& attributes = "")
{
    return R"({"workid":)" + std::to_string(work) + R"(,"replyid":)" + std::to_string(id) + R"(,"status":)" +
           std::to_string(status) + R"(,"ctime":)" + std::to_string(ctime) + R"(,"mtime":)" +
           std::to_string(mtime) + R"(,"attributes":[)" + attributes + "]}";
}

std::string attribute(int64_t cate, int attrid, int64_t master, int64_t value, int64_t ctime, int64_t mtime)
{
    return R"({"cateid":)" + std::to_string(cate) + R"(,"attrid":)" + std::to_string(attrid) +
           R"(,"masterid":)" + std::to_string(master) + R"(,"value":)" + std::to_string(value) +
           R"(,"strval":"r","ctime":)" + std::to_string(ctime) + R"(,"mtime":)" + std::to_string(mtime) + "}";
}

// A page of live replies of work 7.
std::string page(std::initializer_list<int64_t> ids)
{
    std::string replys;
    for (int64_t id : ids) {
        // The comma goes before each reply but the first. The times are fixed at 10 and 20, which
        // is why time cursors made from these pages read 20.
        replys += (replys.empty() ? "" : ",") + reply(7, id, 0, 10, 20);
    }
    return ok(R"({"replys":[)" + replys + "]}");
}

class LiteWorkReplyPullTest : public lwtest::LwPullFixture {
protected:
    // A pull made the way the core makes one.
    const ILWResponseReplyPull*
    pull(int64_t workid, ov::litework::reply_pull_type type = ov::litework::reply_pull_opened, int limit = 10)
    {
        ILWRequestReplyPull* request = module.create_reply_pull();
        request->set_workid(workid);
        request->set_pull_type(type);
        request->set_limit(limit);
        lwtest::Delivered delivered = run(request);
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(delivered.request && delivered.request->is_action("reply.pull"));
        // The cast gives null when nothing was delivered or the response has another type, so
        // callers check for null first. The raw pointer holds no reference, so another holder must
        // keep the response alive after the local delivered is gone.
        return dynamic_cast<const ILWResponseReplyPull*>(delivered.response.get());
    }

    // max id | min id | reply time, as stored for the work item.
    std::string cursors(int64_t workid)
    {
        // A setting that was never written reads as "(none)", so an untouched work item can be
        // told from one with stored zeros.
        const std::string id = std::to_string(workid);
        return setting("pull_max_replyid_" + id) + "|" + setting("pull_min_replyid_" + id) + "|" +
               setting("pull_max_reply_time_" + id);
    }
    // Uses the same field order as cursors(), so sent and stored values compare directly. A field
    // absent from the request would also read as 0 here; the first-page test rules that out by
    // comparing the full rawdata text.
    std::string sentCursors(size_t n)
    {
        const Json::Value rawdata = sentRawdata(n);
        return std::to_string(rawdata["max_replyid"].asInt64()) + "|" +
               std::to_string(rawdata["min_replyid"].asInt64()) + "|" +
               std::to_string(rawdata["max_reply_time"].asInt64());
    }
    std::vector<std::string> replys()
    {
        return rows("select workid, replyid, status, ctime, mtime from reply order by replyid", 5);
    }
};

TEST_F(LiteWorkReplyPullTest, firstPageSendsZeroCursorsThenStoresRepliesReadStateAndCursorsBeforeDelivery)
{
    // The ids arrive unsorted as 15, 11, 13, so neither cursor can be taken from the position in
    // the page. Reply 15 was modified at 700 but its attribute at 900, which separates the two
    // sources of the time cursor.
    server.setReply("reply.pull",
                    ok(R"({"replys":[)" + reply(7, 15, 0, 500, 700, attribute(7, 201, 15, 0, 500, 900)) +
                       "," + reply(7, 11, -1, 100, 110) + "," + reply(7, 13, 0, 130, 140) +
                       R"(],"last_read_replyid_attr":)" + attribute(11, 402, 7, 15, 1, 2) +
                       R"(,"work_last_replyid_attr":)" + attribute(7, 403, 7, 15, 3, 4) + "}"));
    std::vector<std::string> whenDelivered;
    // Reads the cache during delivery itself; rows or cursors written any later would be missing
    // from whenDelivered.
    handler.inspect = [&](ov::litework::ILWRequest*, ov::litework::ILWResponse*) {
        whenDelivered = replys();
        whenDelivered.push_back(cursors(7));
    };

    const ILWResponseReplyPull* response = pull(7, ov::litework::reply_pull_earlier, 0);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), 0);
    // Comparing the whole text also catches extra fields. The JSON writer puts object keys in
    // sorted order, so the expected string is stable.
    EXPECT_EQ(lwtest::compactJson(sentRawdata(0)),
              R"({"limit":0,"max_reply_time":0,"max_replyid":0,"min_replyid":0,"platform":"win",)"
              R"("pull_type":1,"workid":7})");

    // Both id cursors count the deleted reply; the attribute's ctime 900 is the latest time.
    EXPECT_EQ(cursors(7), "15|11|900");
    const std::vector<std::string> expected = {"7|11|-1|100|110", "7|13|0|130|140", "7|15|0|500|700"};
    EXPECT_EQ(replys(), expected);
    std::vector<std::string> expectedAtDelivery = expected;
    expectedAtDelivery.push_back("15|11|900");
    EXPECT_EQ(whenDelivered, expectedAtDelivery) << "written before the handler hears of it";
    // The row with attrid 201 came with reply 15, while 402 and 403 came from the two read state
    // fields beside the reply list.
    EXPECT_EQ(rows("select cateid, attrid, masterid, value from attributes order by attrid", 4),
              (std::vector<std::string>{"7|201|15|0", "11|402|7|15", "7|403|7|15"}));

    EXPECT_EQ(response->workid(), 7);
    EXPECT_EQ(response->pull_type(), 1);
    // Live and deleted replies are listed apart, and the live ones keep the server's order. An
    // index outside the list, below or above, gives -1.
    ASSERT_EQ(response->reply_count(), 2);
    EXPECT_EQ(response->replyid_at(0), 15);
    EXPECT_EQ(response->replyid_at(1), 13);
    EXPECT_EQ(response->replyid_at(2), -1);
    EXPECT_EQ(response->replyid_at(-1), -1);
    ASSERT_EQ(response->deleted_count(), 1);
    EXPECT_EQ(response->deleted_replyid_at(0), 11);
    EXPECT_EQ(response->deleted_replyid_at(1), -1);
}

TEST_F(LiteWorkReplyPullTest, eachWorkItemContinuesFromItsOwnCursors)
{
    server.setReply("reply.pull", page({21, 24}));
    ILWRequestReplyPull* first = module.create_reply_pull();
    first->set_workid(7);
    // Both requests are made and given their work id before either runs, so the second can carry
    // 24|21|20 only if the cursors are read at execution.
    ILWRequestReplyPull* second = module.create_reply_pull();
    second->set_workid(7);
    // Executed back to back: the second runs after the first has stored its page.
    EXPECT_EQ(module.execute(first), 0);
    EXPECT_EQ(module.execute(second), 0);
    ASSERT_TRUE(handler.waitFor(2));
    module.wait_idle();
    EXPECT_EQ(sentCursors(0), "0|0|0");
    EXPECT_EQ(sentCursors(1), "24|21|20");
    EXPECT_EQ(sentRawdata(1)["limit"].asInt(), 10);

    // The page served here still says workid 7 in its replies, yet the cursors land under the id
    // that was pulled. With that 19-digit id, the key for the highest reply id has 17 + 19 = 36
    // characters.
    ASSERT_NE(pull(9223372036854775807LL), nullptr);
    EXPECT_EQ(sentCursors(2), "0|0|0") << "another work item has cursors of its own";
    EXPECT_EQ(cursors(9223372036854775807LL), "24|21|20") << "a key longer than 32 characters";
}

// The pages are served one per pull, in order, and cursors is the state expected after the last.
// The name becomes part of the test name, so it must be unique and made of characters gtest
// accepts.
struct MergeCase {
    const char* name;
    std::vector<std::string> pages;
    std::string cursors;
};

class LiteWorkReplyPullMergeTest : public LiteWorkReplyPullTest,
                                   public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LiteWorkReplyPullMergeTest, storedCursorsMergeWithEachPage)
{
    for (const std::string& page : GetParam().pages) {
        // All pulls go to work item 7, so each page merges into the cursors left by the one
        // before.
        server.setReply("reply.pull", page);
        const ILWResponseReplyPull* response = pull(7);
        ASSERT_NE(response, nullptr);
        ASSERT_EQ(response->error_code(), 0);
    }
    EXPECT_EQ(cursors(7), GetParam().cursors);
}

// In "lowerMinimum" the first page stores 13|12|20 and the second widens it at both ends to
// 15|11|20. In "negativeMinimumStays" the stored -1 is below 11 and remains, so a negative id is
// not taken for an unset cursor.
INSTANTIATE_TEST_SUITE_P(
    Pages, LiteWorkReplyPullMergeTest,
    ::testing::Values(MergeCase{"firstPage", {page({11, 15})}, "15|11|20"},
                      MergeCase{"lowerMinimum", {page({13, 12}), page({11, 15})}, "15|11|20"},
                      MergeCase{"higherPageKeepsTheMinimum", {page({11}), page({15, 13})}, "15|11|20"},
                      MergeCase{"negativeMinimumStays", {page({-1}), page({11, 15})}, "15|-1|20"},
                      MergeCase{"emptyPageWritesNothing", {ok(R"({"replys":[]})")}, "(none)|(none)|(none)"},
                      MergeCase{"emptyLaterPageKeepsThem", {page({12}), ok("{}")}, "12|12|20"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(LiteWorkReplyPullTest, readStateIsWrittenOnlyFromObjectsAndOnlyWithReplies)
{
    // The attribute is well formed here, so the empty reply list alone keeps it from being
    // written.
    server.setReply("reply.pull",
                    ok(R"({"replys":[],"last_read_replyid_attr":)" + attribute(11, 402, 7, 15, 1, 2) + "}"));
    ASSERT_NE(pull(7), nullptr);
    EXPECT_TRUE(rows("select * from attributes", 1).empty()) << "a page without replies writes no attribute";

    // Reply 30 is still stored although both read state fields have the wrong type: they are
    // skipped without failing the page.
    server.setReply("reply.pull", ok(R"({"replys":[)" + reply(7, 30, 0, 1, 1) +
                                     R"(],"last_read_replyid_attr":30,"work_last_replyid_attr":"30"})"));
    ASSERT_NE(pull(7), nullptr);
    EXPECT_EQ(replys(), std::vector<std::string>{"7|30|0|1|1"});
    EXPECT_TRUE(rows("select * from attributes", 1).empty()) << "a number or a text is no attribute";
}

// Here status is the HTTP status and error the expected error_code(), so a case can fail by
// transport, by JSON or by the server's own result code.
struct FailedCase {
    const char* name;
    int status;
    std::string body;
    int error;
};

class LiteWorkReplyPullFailedTest : public LiteWorkReplyPullTest,
                                    public ::testing::WithParamInterface<FailedCase> {};

TEST_P(LiteWorkReplyPullFailedTest, aFailedPageChangesNothing)
{
    // A good page goes first, so that there are rows and cursors a failed page could damage.
    server.setReply("reply.pull", page({11, 15}));
    ASSERT_NE(pull(7), nullptr);
    ASSERT_EQ(cursors(7), "15|11|20");

    server.setReply("reply.pull", ovtest::HttpReply::make(GetParam().status, GetParam().body));
    const ILWResponseReplyPull* response = pull(7, ov::litework::reply_pull_earlier);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), GetParam().error);
    EXPECT_EQ(response->workid(), 7) << "copied also on failure";
    EXPECT_EQ(response->pull_type(), -1) << "copied only on success";
    EXPECT_EQ(response->reply_count(), 0);
    EXPECT_EQ(sentCursors(1), "15|11|20");
    EXPECT_EQ(cursors(7), "15|11|20");
    EXPECT_EQ(replys(), (std::vector<std::string>{"7|11|0|10|20", "7|15|0|10|20"}));
}

// Ids 2 and 40 lie on both sides of the stored range 11 to 15, so applying this page by mistake
// would move both id cursors.
const std::string kLaterPage = page({2, 40});

// "cutShort" drops the last three characters, the brackets closing the list, rawdata and the
// envelope. Code 0 and both replies are still in the text, yet the result is -1 and nothing is
// stored.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteWorkReplyPullFailedTest,
    ::testing::Values(FailedCase{"serverError", 200, R"({"result":{"code":-14007},"rawdata":{"replys":[]}})",
                                 14007},
                      FailedCase{"noResult", 200, R"({"rawdata":{"replys":[]}})", -1},
                      FailedCase{"status404", 404, kLaterPage, -1},
                      FailedCase{"cutShort", 200, kLaterPage.substr(0, kLaterPage.size() - 3), -1}),
    [](const ::testing::TestParamInfo<FailedCase>& info) { return std::string(info.param.name); });

TEST(LiteWorkReplyPullRequestTest, negativeLimitIsIgnored)
{
    kqwf::SharedPtr<ILWRequestReplyPull> request(ov::litework::ModuleImpl::instance()->create_reply_pull());
    EXPECT_EQ(request->serialize_rawdata()["limit"].asInt(), 10);
    // A negative limit keeps the last accepted value instead of restoring the default: -5 leaves
    // 10, but after 0 has been set, -1 leaves 0.
    request->set_limit(-5);
    EXPECT_EQ(request->serialize_rawdata()["limit"].asInt(), 10);
    request->set_limit(0);
    EXPECT_EQ(request->serialize_rawdata()["limit"].asInt(), 0);
    request->set_limit(-1);
    EXPECT_EQ(request->serialize_rawdata()["limit"].asInt(), 0);
    EXPECT_EQ(request->pull_type(), ov::litework::reply_pull_opened);
    EXPECT_EQ(request->serialize_root()["action"].asString(), "reply.pull");
}

class LiteWorkReplyPullRefusedRowTest : public LiteWorkReplyPullTest,
                                        public ::testing::WithParamInterface<lwtest::RefusedRow> {};

TEST_P(LiteWorkReplyPullRefusedRowTest, aReplyNotSavedKeepsTheCursorsSoTheNextPullBringsItAgain)
{
    server.setReply("reply.pull", ok(R"({"replys":[)" + reply(7, 11, 0, 10, 20) + "," +
                                     reply(7, 15, 0, 10, 20, attribute(15, 201, 15, 0, 10, 30)) + "]}"));
    // The trigger hits reply 15 or its attribute, not reply 11. One refused row is enough to hold
    // back all three cursors, since moving them past 15 would keep the next pull from asking for
    // it.
    refuseInserts(GetParam().trigger);
    ASSERT_NE(pull(7), nullptr);
    EXPECT_EQ(cursors(7), "(none)|(none)|(none)");

    allowInserts();
    ASSERT_NE(pull(7), nullptr);
    EXPECT_EQ(sentCursors(1), "0|0|0") << "the page is asked for again";
    // Reply 11 came in both pulls and is there once, so storing a page again must not duplicate
    // rows.
    EXPECT_EQ(replys(), (std::vector<std::string>{"7|11|0|10|20", "7|15|0|10|20"}));
    // The time is 30 because the attribute of reply 15 is newer than both replies, which were
    // modified at 20.
    EXPECT_EQ(cursors(7), "15|11|30");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LiteWorkReplyPullRefusedRowTest,
    ::testing::Values(lwtest::RefusedRow{"replyRow", "reply WHEN NEW.replyid = 15"},
                      lwtest::RefusedRow{"replyAttribute", "attributes WHEN NEW.attrid = 201"}),
    [](const ::testing::TestParamInfo<lwtest::RefusedRow>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace lite_work_reply_pull_test
