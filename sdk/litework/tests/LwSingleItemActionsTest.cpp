/*
 * Runs the requests that act on one work or reply (delete a work, delete a reply, mark as read,
 * list readers) against a fake server, and checks the JSON sent, the typed response and the cache
 * rows afterwards. A test sets the server's reply for an action, creates a request through the
 * module, fills in ids and runs it; on success the two deletes and the read mark also change the
 * cache. Those cache steps go by the ids in the server's reply, not by the request's. Failed
 * replies must leave both the cache and the typed fields as they were.
 */
#include "sdk/litework/actions/lw_reply_delete.h"
#include "sdk/litework/actions/lw_reply_read.h"
#include "sdk/litework/actions/lw_work_delete.h"
#include "sdk/litework/actions/lw_work_read_detail.h"
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/tests/LwActionFixture.h"

#include <mutex>
#include <regex>

namespace lw_single_item_actions_test {
namespace {

using namespace ov::litework;
using kqwf::SharedPtr;
using ovtest::HttpReply;

namespace {

class LwSingleItemActionsTest : public lwtest::LwActionFixture {
protected:
    // A work with one reply in the cache, as a post and a pull leave them.
    void cacheWorkWithReply(int64_t workid, int64_t replyid)
    {
        // Writes straight to the shared database rather than through the module, so it has to take
        // the database's mutex itself. The rows come out as "5|1|0|100|0" for work 5 and
        // "5|50|0|200|0" for its reply 50, with both mtimes 0 so that a later change shows.
        CLWDatabase& db = CLWDatabase::instance();
        std::lock_guard<std::mutex> lock(db.mutex());
        db.save_work(workid, 1, 100, {});
        db.replace_reply_row(workid, replyid, 0, 200, 0);
    }
};

// The read-detail request starts at -1 where the others start at 0, so an id that was never set
// differs between the actions.
TEST_F(LwSingleItemActionsTest, newRequestsNameTheirActionAndStartIds)
{
    SharedPtr<ILWRequestWorkDelete> workDelete(module->create_work_delete());
    SharedPtr<ILWRequestReplyDelete> replyDelete(module->create_reply_delete());
    SharedPtr<ILWRequestReplyRead> replyRead(module->create_reply_read());
    SharedPtr<ILWRequestWorkReadDetail> readDetail(module->create_work_read_detail());

    EXPECT_TRUE(workDelete->is_action("work.delete"));
    EXPECT_TRUE(replyDelete->is_action("reply.delete"));
    EXPECT_TRUE(replyRead->is_action("reply.read"));
    EXPECT_TRUE(readDetail->is_action("work.read_detail"));
    EXPECT_EQ(workDelete->workid(), 0);
    EXPECT_EQ(replyDelete->workid(), 0);
    EXPECT_EQ(replyDelete->replyid(), 0);
    EXPECT_EQ(replyRead->workid(), 0);
    EXPECT_EQ(replyRead->replyid(), 0);
    EXPECT_EQ(readDetail->workid(), -1);
    // Request ids are 32 uppercase hex digits, and two requests made one after the other must not
    // share one.
    EXPECT_TRUE(std::regex_match(workDelete->reqid(), std::regex("[0-9A-F]{32}")));
    EXPECT_STRNE(workDelete->reqid(), replyDelete->reqid());
}

TEST_F(LwSingleItemActionsTest, postsTheIdsItNames)
{
    server.setReply("reply.delete", R"({"result":{"code":0},"rawdata":{}})");
    server.setReply("reply.read", R"({"result":{"code":0},"rawdata":{}})");
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{}})");
    server.setReply("work.read_detail", R"({"result":{"code":0},"rawdata":{}})");

    SharedPtr<ILWRequestReplyDelete> replyDelete(module->create_reply_delete());
    replyDelete->set_workid(5);
    replyDelete->set_replyid(9);
    run<ILWResponseReplyDelete>(replyDelete);
    // The whole envelope is compared once, byte for byte, with its sorted keys and closing
    // newline; the later requests compare just their "rawdata".
    EXPECT_EQ(server.requests().at(0).body,
              R"({"action":"reply.delete","passport":{"expires":99,"token":"T0KEN","uid":7},)"
              R"("rawdata":{"platform":"win","replyid":9,"workid":5}})"
              "\n");

    SharedPtr<ILWRequestReplyRead> replyRead(module->create_reply_read());
    replyRead->set_workid(-3);
    // 2 to the power of 40 does not fit in 32 bits, so this shows that ids are sent at full width.
    // The negative work id goes out as it was set.
    replyRead->set_replyid(int64_t(1) << 40);
    run<ILWResponseReplyRead>(replyRead);
    EXPECT_EQ(compact(receivedRawdata(1)), R"({"platform":"win","replyid":1099511627776,"workid":-3})");

    SharedPtr<ILWRequestWorkDelete> workDelete(module->create_work_delete());
    workDelete->set_workid(42);
    run<ILWResponseWorkDelete>(workDelete);
    EXPECT_EQ(compact(receivedRawdata(2)), R"({"platform":"win","workid":42})");

    SharedPtr<ILWRequestWorkReadDetail> readDetail(module->create_work_read_detail());
    run<ILWResponseWorkReadDetail>(readDetail);
    EXPECT_EQ(compact(receivedRawdata(3)), R"({"platform":"win","workid":-1})") << "never set: -1";
}

// Work 6 is the one requested and work 5 the one in the reply, so the mark and the time 777 must
// land on row 5 while row 6 stays live.
TEST_F(LwSingleItemActionsTest, workDeleteMarksTheWorkTheServerNamed)
{
    cacheWorkWithReply(5, 50);
    cacheWorkWithReply(6, 60);
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":777}})");

    SharedPtr<ILWRequestWorkDelete> request(module->create_work_delete());
    request->set_workid(6); // the server's ids count, not the request's
    ILWResponseWorkDelete* response = run<ILWResponseWorkDelete>(request);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->error_code(), 0);
    EXPECT_EQ(response->workid(), 5);
    EXPECT_EQ(response->mtime(), 777);
    EXPECT_EQ(workRows(), (std::vector<std::string>{"5|1|-1|100|777", "6|1|0|100|0"}));
}

TEST_F(LwSingleItemActionsTest, readerHoldingTheCacheLockDoesNotHoldUpTheRoundTrip)
{
    cacheWorkWithReply(5, 50);
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{"workid":5,"mtime":777}})");
    SharedPtr<ILWRequestWorkDelete> request(module->create_work_delete());
    request->set_workid(5);

    // Taken before the request is started, so the pool thread cannot reach the cache until the
    // test lets go. The request must still arrive at the server meanwhile, which shows that the
    // lock is not held across the network call.
    module->lock_db();
    EXPECT_EQ(module->execute(request.get()), 0);
    // Waiting for the request first makes the next check mean something: the round trip is under
    // way, yet the row still has status 0. The outcome is kept and checked after the unlock.
    const bool posted = server.waitForRequests(1, 30000);
    EXPECT_EQ(lwtest::cacheRows(cachePath(), "select status from work where workid=5", 1),
              std::vector<std::string>{"0"})
        << "the cache step waits for the reader";
    module->unlock_db();

    EXPECT_TRUE(posted) << "the request went out while the reader held the lock";
    // The row is read right after the delivery, so this relies on the cache step being finished
    // before the handler gets the response.
    ASSERT_TRUE(handler.waitFor(request.get()));
    EXPECT_EQ(workRows(), (std::vector<std::string>{"5|1|-1|100|777"}));
}

// One reply from the server changes two tables: reply 9 becomes -1 with time 900, and work 5 takes
// the same time but stays live. The second pair of rows shows that nothing else is touched.
TEST_F(LwSingleItemActionsTest, replyDeleteKeepsTheReplyAsDeletedAndMovesItsWork)
{
    cacheWorkWithReply(5, 9);
    cacheWorkWithReply(6, 10);
    server.setReply("reply.delete",
                    R"({"result":{"code":0},"rawdata":{"workid":5,"replyid":9,"mtime":900}})");

    SharedPtr<ILWRequestReplyDelete> request(module->create_reply_delete());
    request->set_workid(5);
    request->set_replyid(9);
    ILWResponseReplyDelete* response = run<ILWResponseReplyDelete>(request);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->replyid(), 9);
    EXPECT_EQ(replyRows(), (std::vector<std::string>{"5|9|-1|200|900", "6|10|0|200|0"}));
    EXPECT_EQ(workRows(), (std::vector<std::string>{"5|1|0|100|900", "6|1|0|100|0"}));
}

// The mark's row is found by the key inside "read_attr", not by the request's ids. The reply gives
// no text or times, so the new row has an empty text and zeros: the "old" text is replaced, not
// merged.
TEST_F(LwSingleItemActionsTest, replyReadReplacesTheReadMarkRow)
{
    module->set_attribute(7, 401, 7, 5, 3, "old");
    server.setReply("reply.read", R"({"result":{"code":0},"rawdata":{"read_attr":)"
                                  R"({"cateid":7,"attrid":401,"masterid":7,"slaveid":5,"value":9}}})");

    SharedPtr<ILWRequestReplyRead> request(module->create_reply_read());
    request->set_workid(7);
    request->set_replyid(12);
    ILWResponseReplyRead* response = run<ILWResponseReplyRead>(request);

    ASSERT_TRUE(response && response->read_attr());
    EXPECT_EQ(response->read_attr()->value(), 9);
    EXPECT_EQ(attributeRows(), (std::vector<std::string>{"7|401|7|5|9||0|0"}));
}

// A missing, null, array or text mark, and a "rawdata" that is itself an array, still count as
// success with error code 0, but yield no mark. One snapshot serves all rounds, so a write in any
// of them would show in the later ones too.
TEST_F(LwSingleItemActionsTest, replyReadWithoutAMarkObjectWritesNothing)
{
    module->set_attribute(7, 401, 7, 5, 3, "old");
    const std::vector<std::string> before = allRows();
    for (const char* rawdata : {R"({})", R"({"read_attr":null})", R"({"read_attr":[{"attrid":401}]})",
                                R"({"read_attr":"x"})", R"([])"}) {
        server.setReply("reply.read", std::string(R"({"result":{"code":0},"rawdata":)") + rawdata + "}");
        SharedPtr<ILWRequestReplyRead> request(module->create_reply_read());
        ILWResponseReplyRead* response = run<ILWResponseReplyRead>(request);
        ASSERT_TRUE(response) << rawdata;
        EXPECT_EQ(response->error_code(), 0) << rawdata;
        EXPECT_EQ(response->read_attr(), nullptr) << rawdata;
        EXPECT_EQ(allRows(), before) << rawdata;
    }
}

// The time shown for a reader is the larger of ctime and mtime: 20 and 10 give 20, 20 and 30 give
// 30, and -5 and -7 give -5, so negative times are not raised to 0.
TEST_F(LwSingleItemActionsTest, readDetailListsTheReadersWithTheirLaterTime)
{
    server.setReply("work.read_detail",
                    R"({"result":{"code":0},"rawdata":{"workid":99,"attributes":[)"
                    R"({"masterid":11,"ctime":20,"mtime":10},{"masterid":12,"ctime":20,"mtime":30},)"
                    R"({"masterid":13,"ctime":-5,"mtime":-7}]}})");
    const std::vector<std::string> before = allRows();

    SharedPtr<ILWRequestWorkReadDetail> request(module->create_work_read_detail());
    request->set_workid(4);
    ILWResponseWorkReadDetail* response = run<ILWResponseWorkReadDetail>(request);

    ASSERT_TRUE(response);
    EXPECT_EQ(response->workid(), 4) << "the request's, not the reply's";
    ASSERT_EQ(response->attribute_count(), 3);
    EXPECT_EQ(response->masterid_at(1), 12);
    EXPECT_EQ(response->time_at(0), 20);
    EXPECT_EQ(response->time_at(1), 30);
    EXPECT_EQ(response->time_at(2), -5);
    EXPECT_EQ(response->masterid_at(3), 0) << "out of range";
    EXPECT_EQ(allRows(), before) << "read details are not cached";
}

// An empty list, an object in place of the list and a missing list all count as no readers. The
// work id comes from the request, so it is there even when the reply holds nothing.
TEST_F(LwSingleItemActionsTest, readDetailWithNoReadersKeepsTheRequestsWork)
{
    for (const char* rawdata : {R"({"attributes":[]})", R"({"attributes":{}})", R"({})"}) {
        server.setReply("work.read_detail",
                        std::string(R"({"result":{"code":0},"rawdata":)") + rawdata + "}");
        SharedPtr<ILWRequestWorkReadDetail> request(module->create_work_read_detail());
        request->set_workid(8);
        ILWResponseWorkReadDetail* response = run<ILWResponseWorkReadDetail>(request);
        ASSERT_TRUE(response) << rawdata;
        EXPECT_EQ(response->attribute_count(), 0) << rawdata;
        EXPECT_EQ(response->workid(), 8) << rawdata;
    }
}

TEST_F(LwSingleItemActionsTest, successWithoutIdsTouchesOnlyTheRowsOfIdZero)
{
    // Ids absent from a successful reply read as 0, and the cache step still runs with them. These
    // rows of id 0 make that visible: they are marked -1, while work 5 and reply 9, which the
    // requests named, stay live.
    cacheWorkWithReply(0, 0);
    cacheWorkWithReply(5, 9);
    // Success whose "rawdata" names no work.
    server.setReply("work.delete", R"({"result":{"code":0},"rawdata":{}})");
    // A time that is not a number reads as 0, like a missing one, so the mtime column of the
    // marked reply stays 0.
    server.setReply("reply.delete", R"({"result":{"code":0},"rawdata":{"mtime":"soon"}})");

    SharedPtr<ILWRequestWorkDelete> workDelete(module->create_work_delete());
    workDelete->set_workid(5);
    ILWResponseWorkDelete* deleted = run<ILWResponseWorkDelete>(workDelete);
    SharedPtr<ILWRequestReplyDelete> replyDelete(module->create_reply_delete());
    replyDelete->set_workid(5);
    replyDelete->set_replyid(9);
    ILWResponseReplyDelete* replyDeleted = run<ILWResponseReplyDelete>(replyDelete);

    ASSERT_TRUE(deleted && replyDeleted);
    EXPECT_EQ(deleted->error_code(), 0);
    EXPECT_EQ(deleted->workid(), 0);
    EXPECT_EQ(replyDeleted->error_code(), 0);
    EXPECT_EQ(workRows(), (std::vector<std::string>{"0|1|-1|100|0", "5|1|0|100|0"}));
    EXPECT_EQ(replyRows(), (std::vector<std::string>{"0|0|-1|200|0", "5|9|0|200|0"}));
}

// A reply that is no success leaves the cache and the typed fields alone.
struct FailedReply {
    const char* name;
    // HTTP status of the reply, separate from the code inside the body: a failure can come from
    // either.
    int status;
    // A bare pointer, so the text behind it has to live as long as the tests run.
    const char* body;
    // Expected error_code(): in the cases below, 14006 and 14007 are the server's codes without
    // their minus sign, and other failures give -1.
    int error;
};

class LwSingleItemFailureTest : public LwSingleItemActionsTest,
                                public ::testing::WithParamInterface<FailedReply> {};

TEST_P(LwSingleItemFailureTest, failedRoundTripChangesNoCacheRow)
{
    const FailedReply& c = GetParam();
    cacheWorkWithReply(5, 9);
    cacheWorkWithReply(0, 0); // what a step run with unfilled ids would touch
    module->set_attribute(5, 401, 5, 7, 1, "");
    // Taken once before the four requests and compared after the last, so a row changed by any of
    // them fails the test.
    const std::vector<std::string> before = allRows();
    for (const char* action : {"work.delete", "reply.delete", "reply.read", "work.read_detail"}) {
        server.setReply(action, HttpReply::make(c.status, c.body));
    }

    SharedPtr<ILWRequestWorkDelete> workDelete(module->create_work_delete());
    workDelete->set_workid(5);
    ILWResponseWorkDelete* deleted = run<ILWResponseWorkDelete>(workDelete);
    SharedPtr<ILWRequestReplyDelete> replyDelete(module->create_reply_delete());
    replyDelete->set_workid(5);
    replyDelete->set_replyid(9);
    ILWResponseReplyDelete* replyDeleted = run<ILWResponseReplyDelete>(replyDelete);
    SharedPtr<ILWRequestReplyRead> replyRead(module->create_reply_read());
    ILWResponseReplyRead* read = run<ILWResponseReplyRead>(replyRead);
    SharedPtr<ILWRequestWorkReadDetail> readDetail(module->create_work_read_detail());
    readDetail->set_workid(5);
    ILWResponseWorkReadDetail* detail = run<ILWResponseWorkReadDetail>(readDetail);

    // The responses are delivered even for failed round trips, so the checks below can read their
    // fields at their starting values. The work id of the reader list is the exception: it is 5
    // because it comes from the request.
    ASSERT_TRUE(deleted && replyDeleted && read && detail);
    EXPECT_EQ(deleted->error_code(), c.error);
    EXPECT_EQ(deleted->workid(), 0);
    EXPECT_EQ(replyDeleted->mtime(), 0);
    EXPECT_EQ(read->read_attr(), nullptr);
    EXPECT_EQ(detail->attribute_count(), 0);
    EXPECT_EQ(detail->workid(), 5);
    EXPECT_EQ(allRows(), before);
}

// Holds the fields of all four actions at once. If a failed reply were still read, ids, time, mark
// or readers would be filled and the cache could change, so the test would notice.
const char kFullReply[] = R"({"result":{"code":%d},"rawdata":{"workid":5,"replyid":9,"mtime":777,)"
                          R"("read_attr":{"cateid":5,"attrid":401,"masterid":5,"slaveid":7,"value":9},)"
                          R"("attributes":[{"masterid":3}]}})";

std::string withCode(int code)
{
    // The array's size already counts the closing zero. The longest int, "-2147483648", has 11
    // characters and replaces the two of "%d", so at most 9 more are needed and 16 are enough.
    char text[sizeof kFullReply + 16];
    snprintf(text, sizeof text, kFullReply, code);
    return text;
}

// Kept as named strings of the whole file because the cases store their c_str() pointers;
// temporaries would be gone before the tests run.
const std::string kCode14006 = withCode(-14006);
const std::string kCode14007 = withCode(-14007);
// The code is 0, as in a success, so the HTTP status 500 alone must make this a failure.
const std::string kStatus500 = withCode(0);
const std::string kCodeMinus3 = withCode(-3);

// The cases "noResult" and "noCode" carry ids but no code: a missing code must not be taken for 0,
// which would mark work 5 as deleted. Code -3 shows that other server codes are reported as -1 and
// not passed on.
INSTANTIATE_TEST_SUITE_P(
    Replies, LwSingleItemFailureTest,
    ::testing::Values(FailedReply{"serverCode14006", 200, kCode14006.c_str(), 14006},
                      FailedReply{"serverCode14007", 200, kCode14007.c_str(), 14007},
                      FailedReply{"status500", 500, kStatus500.c_str(), -1},
                      FailedReply{"notJson", 200, "<html>busy</html>", -1},
                      FailedReply{"noResult", 200, R"({"rawdata":{"workid":5,"mtime":1}})", -1},
                      FailedReply{"otherCode", 200, kCodeMinus3.c_str(), -1},
                      FailedReply{"noCode", 200, R"({"result":{},"rawdata":{"workid":5,"mtime":1}})", -1}),
    [](const ::testing::TestParamInfo<FailedReply>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace lw_single_item_actions_test
