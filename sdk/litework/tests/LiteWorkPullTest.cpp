/*
 * Exercises work pulls from request to database: a request sends the cursors stored for its work
 * types, the page that comes back is written as work and attribute rows, and the cursors are moved
 * to cover it. Tests script the server's reply, run pull(), then compare the stored cursors, the
 * rows, the response and, through sentCursors(n), what request n carried. Stored cursors decide
 * what the next request sends, so the order of pulls within a test matters. Cursors stay put when
 * a page fails, when a row cannot be saved or while the demo work is in the page.
 */
#include "sdk/litework/tests/LwPullFixture.h"

#include "sdk/litework/iattribute.h"
#include "sdk/litework/pulls/ilw_work_pull.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace lite_work_pull_test {
namespace {

using ov::litework::ILWRequestWorkPull;
using ov::litework::ILWResponseWorkPull;

namespace {

std::string ok(const std::string& rawdata)
{
    return R"({"result":{"code":0},"rawdata":)" + rawdata + "}";
}

// Builds one work as JSON. The attributes are ready-made JSON objects joined by commas; the
// default gives an empty array. A status of -1 marks a deleted work.
std::string work(int64_t id, int type, int status, int64_t ctime, int64_t mtime,
                 const std::string& attributes = "")
{
    return R"({"workid":)" + std::to_string(id) + R"(,"type":)" + std::to_string(type) + R"(,"status":)" +
           std::to_string(status) + R"(,"ctime":)" + std::to_string(ctime) + R"(,"mtime":)" +
           std::to_string(mtime) + R"(,"attributes":[)" + attributes + "]}";
}

// The work id fills both cateid and masterid. The text goes in unescaped, so it must hold no quote
// or backslash.
std::string attribute(int64_t work, int attrid, int64_t slave, const char* text, int64_t ctime, int64_t mtime)
{
    return R"({"cateid":)" + std::to_string(work) + R"(,"attrid":)" + std::to_string(attrid) +
           R"(,"masterid":)" + std::to_string(work) + R"(,"slaveid":)" + std::to_string(slave) +
           R"(,"strval":")" + text + R"(","ctime":)" + std::to_string(ctime) + R"(,"mtime":)" +
           std::to_string(mtime) + "}";
}

// A page of works only.
std::string page(std::initializer_list<int64_t> ids)
{
    std::string works;
    for (int64_t id : ids) {
        // Each work gets ctime 10 and mtime 20, which is why the attribute time after such a page
        // is 20 in the expected cursors.
        works += (works.empty() ? "" : ",") + work(id, 1, 0, 10, 20);
    }
    return ok(R"({"works":[)" + works + "]}");
}

class LiteWorkPullTest : public lwtest::LwPullFixture {
protected:
    // A pull made the way the core makes one.
    ILWRequestWorkPull* newPull(std::initializer_list<int> types, ov::litework::work_pull_type pullType,
                                int limit)
    {
        ILWRequestWorkPull* request = module.create_work_pull();
        for (int type : types) {
            // set_work_type adds to the types already there, so the loop collects them all.
            request->set_work_type(type);
        }
        request->set_pull_type(pullType);
        request->set_limit(limit);
        return request;
    }
    const ILWResponseWorkPull* pull(std::initializer_list<int> types,
                                    ov::litework::work_pull_type pullType = ov::litework::work_pull_newer,
                                    int limit = 10)
    {
        lwtest::Delivered delivered = run(newPull(types, pullType, limit));
        // The request is tested first, so a run that delivered nothing fails here without a call
        // through null.
        EXPECT_TRUE(delivered.request && delivered.request->is_action("work.pull"));
        return dynamic_cast<const ILWResponseWorkPull*>(delivered.response.get());
    }

    // max id | min id | attribute time | personal time, as stored for the types' suffix.
    std::string cursors(const std::string& suffix)
    {
        // The suffix is the work types in ascending order, "02" for types 0 and 2. The personal
        // time has no suffix: all sets of types share it. A setting never written reads "(none)",
        // which differs from a stored 0.
        return setting("pull_max_workid" + suffix) + "|" + setting("pull_min_workid" + suffix) + "|" +
               setting("pull_max_work_attr_time" + suffix) + "|" + setting("pull_max_personal_attr_time");
    }
    // The four cursors the n-th request sent.
    std::string sentCursors(size_t n)
    {
        // A member missing from the request would read as 0 here too; the exact rawdata is
        // compared in the first test.
        const Json::Value rawdata = sentRawdata(n);
        return std::to_string(rawdata["max_workid"].asInt64()) + "|" +
               std::to_string(rawdata["min_workid"].asInt64()) + "|" +
               std::to_string(rawdata["max_attr_time"].asInt64()) + "|" +
               std::to_string(rawdata["max_personal_attr_time"].asInt64());
    }
    std::vector<std::string> works()
    {
        // Deleted works are listed too: they stay in the table with status -1.
        return rows("select workid, type, status, ctime, mtime from work order by workid", 5);
    }
};

// One page with every kind of content. The string among the works is skipped, and the works,
// changed works, personal attributes and deleted members each take their own path into rows,
// cursors and response.
TEST_F(LiteWorkPullTest, firstPageSendsZeroCursorsThenStoresItsItemsAndCursorsBeforeDelivery)
{
    const std::string rawdata =
        R"({"works":[)" + work(5, 2, 0, 100, 50, attribute(5, 101, 0, "plan", 100, 300)) + "," +
        work(9, 0, 0, 120, 130) + R"(,"not a work"],)" + R"("changed_works":[)" + work(3, 2, -1, 30, 35) +
        "," +
        work(4, 0, 0, 40, 45,
             attribute(4, 104, 8, "Ann", 40, 46) + "," + attribute(4, 102, 0, "text", 41, 47)) +
        R"(],"personal_attrs":[)" + attribute(11, 301, 5, "", 40, 20) + "," +
        attribute(11, 302, 9, "", 10, 60) + R"(],"deleted_member_attrs":[)" +
        attribute(9, 104, 2, "", 100, 400) + R"(],"at_old_range_workids":[9,"5",4,9.7],"demo_workid":77})";
    server.setReply("work.pull", ok(rawdata));
    std::vector<std::string> whenDelivered;
    // The cursors go in as the last entry after the rows, so one comparison below covers both.
    handler.inspect = [&](ov::litework::ILWRequest*, ov::litework::ILWResponse*) {
        whenDelivered = works();
        whenDelivered.push_back(cursors("02"));
    };

    // Type 2 given twice and a limit of 0 test the clean-up: [0,2] and the default limit 10 are
    // sent.
    const ILWResponseWorkPull* response = pull({2, 0, 2}, ov::litework::work_pull_older, 0);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), 0);

    const Json::Value sent = sentRawdata(0);
    EXPECT_EQ(lwtest::compactJson(sent),
              R"({"limit":10,"max_attr_time":0,"max_personal_attr_time":0,"max_workid":0,"min_workid":0,)"
              R"("platform":"win","pull_type":1,"work_types":[0,2]})");

    // Ids 3 to 9, the deleted member's time 400, the personal times 40 and 60.
    EXPECT_EQ(cursors("02"), "9|3|400|60");
    EXPECT_EQ(works(),
              (std::vector<std::string>{"3|2|-1|30|35", "4|0|0|40|45", "5|2|0|100|50", "9|0|0|120|130"}));
    std::vector<std::string> expectedAtDelivery = works();
    expectedAtDelivery.push_back("9|3|400|60");
    EXPECT_EQ(whenDelivered, expectedAtDelivery) << "written before the handler hears of it";
    EXPECT_EQ(rows("select cateid, attrid, masterid, slaveid, strval from attributes order by cateid, "
                   "attrid, slaveid",
                   5),
              (std::vector<std::string>{"4|102|4|0|text", "4|104|4|8|Ann", "5|101|5|0|plan", "11|301|11|5|",
                                        "11|302|11|9|"}))
        << "the deleted member only moves the cursor";

    EXPECT_EQ(response->pull_type(), 1);
    ASSERT_EQ(response->work_type_count(), 2);
    EXPECT_EQ(response->work_type(), 0);
    EXPECT_EQ(response->work_type_at(1), 2);
    // An index past the end gives -1 for types and ids, and null for attributes further down.
    EXPECT_EQ(response->work_type_at(2), -1);
    ASSERT_EQ(response->work_count(), 2);
    EXPECT_EQ(response->workid_at(0), 5);
    EXPECT_EQ(response->workid_at(1), 9);
    // The 4 in the list is a number, yet it is not reported either; in this page it occurs among
    // the changed works, not the new ones.
    ASSERT_EQ(response->old_range_count(), 1) << "a string is no id; 9.7 reads 9, listed once";
    EXPECT_EQ(response->old_range_workid_at(0), 9);
    EXPECT_EQ(response->old_range_type_at(0), 0);
    // Of the two changed works, 3 has status -1 and is counted as deleted, which leaves 4.
    ASSERT_EQ(response->changed_count(), 1);
    EXPECT_EQ(response->changed_workid_at(0), 4);
    EXPECT_EQ(response->changed_ctime_at(0), 40);
    ASSERT_EQ(response->changed_attr_count(0), 2);
    ASSERT_NE(response->changed_attr_at(0, 1), nullptr);
    // The response keeps the order of the reply, 104 before 102, while the query above sorts by
    // attrid.
    EXPECT_STREQ(response->changed_attr_at(0, 1)->strval(), "text");
    EXPECT_EQ(response->changed_attr_at(0, 2), nullptr);
    EXPECT_EQ(response->changed_workid_at(1), -1);
    ASSERT_EQ(response->deleted_count(), 1);
    EXPECT_EQ(response->deleted_workid_at(0), 3);
    EXPECT_EQ(response->demo_workid(), 77);
    // Work 77 is named as the demo but is not in the page, so the cursors move as usual.
    EXPECT_EQ(response->has_demo_work(), 0);
    ASSERT_EQ(response->personal_attr_count(), 1) << "only kind 301";
    EXPECT_EQ(response->personal_attr_slaveid_at(0), 5);
}

TEST_F(LiteWorkPullTest, eachPageContinuesFromTheCursorsOfItsWorkTypes)
{
    // Gives ids 5 to 9, attribute time 25 from the mtime of work 9 and personal time 30 from the
    // ctime of the personal attribute.
    server.setReply("work.pull", ok(R"({"works":[)" + work(5, 1, 0, 10, 20) + "," + work(9, 1, 0, 10, 25) +
                                    R"(],"personal_attrs":[)" + attribute(11, 301, 5, "", 30, 0) + "]}"));
    // Executed back to back: the second runs after the first has stored its page.
    ILWRequestWorkPull* first = newPull({1}, ov::litework::work_pull_newer, 10);
    ILWRequestWorkPull* second = newPull({1}, ov::litework::work_pull_newer, 10);
    EXPECT_EQ(module.execute(first), 0);
    EXPECT_EQ(module.execute(second), 0);
    ASSERT_TRUE(handler.waitFor(2));
    module.wait_idle();
    EXPECT_EQ(sentCursors(0), "0|0|0|0");
    // Both requests were created before either was executed, so the second can know these values
    // only if the cursors are read after creation, once the first page is stored.
    EXPECT_EQ(sentCursors(1), "9|5|25|30");
    EXPECT_EQ(cursors("1"), "9|5|25|30");

    ASSERT_NE(pull({0, 1}), nullptr);
    EXPECT_EQ(sentCursors(2), "0|0|0|30")
        << "another set of types has cursors of its own, but one personal time";
    EXPECT_EQ(cursors("01"), "9|5|25|30");
}

// The pages are whole server replies, pulled one after the other in this order.
struct MergeCase {
    const char* name;
    std::vector<std::string> pages;
    std::string cursors; // max | min | attribute time, then personal time
};

class LiteWorkPullMergeTest : public LiteWorkPullTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LiteWorkPullMergeTest, storedCursorsMergeWithEachPage)
{
    for (const std::string& reply : GetParam().pages) {
        server.setReply("work.pull", reply);
        // Type 2 is asked for although page() writes works of type 1: the cursors belong to the
        // types requested, not to those in the page.
        const ILWResponseWorkPull* response = pull({2});
        ASSERT_NE(response, nullptr);
        ASSERT_EQ(response->error_code(), 0);
    }
    EXPECT_EQ(cursors("2"), GetParam().cursors);
}

// The range only widens: 6 to 7 followed by 5 to 9 gives 9|5, while 3 to 12 followed by 5 to 9
// stays 12|3. The first page sets the minimum outright; compared with the 0 that was sent, it
// would stay 0. A stored minimum of -1 counts as a real value, and an empty first page stores
// zeros. In the last case the latest of 100, 50, 10 and 300 wins.
INSTANTIATE_TEST_SUITE_P(
    Pages, LiteWorkPullMergeTest,
    ::testing::Values(MergeCase{"widensBothWays", {page({7, 6}), page({5, 9})}, "9|5|20|0"},
                      MergeCase{"narrowerPageKeepsTheRange", {page({3, 12}), page({5, 9})}, "12|3|20|0"},
                      MergeCase{"negativeMinimumStays", {page({-1}), page({5, 9})}, "9|-1|20|0"},
                      MergeCase{"emptyFirstPageKeepsZero", {ok(R"({"works":[]})")}, "0|0|0|0"},
                      MergeCase{"emptyLaterPageKeepsTheRange", {page({8}), ok("{}")}, "8|8|20|0"},
                      MergeCase{"deletedChangedWorkLowersTheMinimum",
                                {page({6, 8}), ok(R"({"changed_works":[)" + work(3, 2, -1, 1, 2) + "]}")},
                                "8|3|20|0"},
                      MergeCase{"latestOfCtimeMtimeAndAttributes",
                                {ok(R"({"works":[)" +
                                    work(4, 2, 0, 100, 50, attribute(4, 103, 1, "f", 10, 300)) + "]}")},
                                "4|4|300|0"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Changed works have to be written after the new ones; the other way round, the old status and
// text would win. The rows are replaced, not added, so one work and one attribute remain.
TEST_F(LiteWorkPullTest, aWorkInBothListsEndsWithItsChangedValues)
{
    server.setReply("work.pull",
                    ok(R"({"works":[)" + work(6, 1, 0, 10, 20, attribute(6, 101, 0, "old", 10, 20)) +
                       R"(],"changed_works":[)" +
                       work(6, 1, -1, 10, 90, attribute(6, 101, 0, "new", 10, 90)) + "]}"));
    const ILWResponseWorkPull* response = pull({1});
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(works(), std::vector<std::string>{"6|1|-1|10|90"});
    EXPECT_EQ(rows("select strval, mtime from attributes", 2), std::vector<std::string>{"new|90"});
    EXPECT_EQ(response->deleted_count(), 1);
}

TEST_F(LiteWorkPullTest, demoWorkKeepsTheCursorsWhileInThePageAndGoesWhenItIsNot)
{
    server.setReply("work.pull", ok(R"({"demo_workid":50,"works":[)" +
                                    work(50, 1, 0, 10, 20, attribute(50, 101, 0, "demo", 10, 20)) + "," +
                                    work(51, 1, 0, 30, 40) + "]}"));
    const ILWResponseWorkPull* withDemo = pull({1});
    ASSERT_NE(withDemo, nullptr);
    EXPECT_EQ(withDemo->has_demo_work(), 1);
    EXPECT_EQ(cursors("1"), "(none)|(none)|(none)|(none)") << "no cursor moves";
    EXPECT_EQ(works(), (std::vector<std::string>{"50|1|0|10|20", "51|1|0|30|40"}))
        << "the demo item is written";

    // Still names work 50 as the demo but no longer lists it, which removes its row and its
    // attributes; work 51 stays.
    server.setReply("work.pull", ok(R"({"demo_workid":50,"works":[)" + work(52, 1, 0, 50, 60) + "]}"));
    const ILWResponseWorkPull* without = pull({1});
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->has_demo_work(), 0);
    EXPECT_EQ(sentCursors(1), "0|0|0|0");
    // Work 51 is in the table but never entered the cursors, so the range starts at 52, from this
    // page alone.
    EXPECT_EQ(cursors("1"), "52|52|60|0");
    EXPECT_EQ(works(), (std::vector<std::string>{"51|1|0|30|40", "52|1|0|50|60"}))
        << "the demo item is dropped";
    EXPECT_TRUE(rows("select * from attributes where cateid=50", 1).empty());
}

struct FailedCase {
    const char* name;
    int status;
    std::string body;
    int error;
};

class LiteWorkPullFailedTest : public LiteWorkPullTest, public ::testing::WithParamInterface<FailedCase> {};

// A good page first gives the test rows and cursors that a failed reply could damage.
TEST_P(LiteWorkPullFailedTest, aFailedPageChangesNothing)
{
    server.setReply("work.pull", page({5, 9}));
    ASSERT_NE(pull({1}), nullptr);
    const std::vector<std::string> before = works();
    ASSERT_EQ(cursors("1"), "9|5|20|0");

    server.setReply("work.pull", ovtest::HttpReply::make(GetParam().status, GetParam().body));
    // Asks for older works, so that the pull type 1 checked below can come only from this request.
    const ILWResponseWorkPull* response = pull({1}, ov::litework::work_pull_older);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), GetParam().error);
    EXPECT_EQ(response->pull_type(), 1) << "copied from the request also on failure";
    EXPECT_EQ(response->work_type(), 1);
    EXPECT_EQ(sentCursors(1), "9|5|20|0");
    EXPECT_EQ(works(), before);
    EXPECT_EQ(cursors("1"), "9|5|20|0");
}

// Ids 1 and 99 and time 900 lie outside the stored 9|5|20, so storing this page by mistake would
// move all three cursors.
const std::string kBigPage =
    ok(R"({"works":[)" + work(1, 1, 0, 1, 1) + "," + work(99, 1, 0, 900, 900) + "]}");

// The first two replies are readable JSON that reports no success; the third has a good body under
// a bad status; the last two cannot be parsed, cutShort because it ends halfway through.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteWorkPullFailedTest,
    ::testing::Values(
        FailedCase{"serverError", 200,
                   R"({"result":{"code":-14005},"rawdata":{"works":[)" + work(1, 1, 0, 1, 1) + "]}}", 14005},
        FailedCase{"resultNotAnObject", 200, R"({"result":"x","rawdata":{"works":[]}})", -1},
        FailedCase{"status503", 503, kBigPage, -1},
        FailedCase{"notJson", 200, "<html>maintenance</html>", -1},
        FailedCase{"cutShort", 200, kBigPage.substr(0, kBigPage.size() / 2), -1}),
    [](const ::testing::TestParamInfo<FailedCase>& info) { return std::string(info.param.name); });

TEST(LiteWorkPullRequestTest, workTypesStayAscendingWithoutDuplicates)
{
    ov::litework::ModuleImpl& module = *ov::litework::ModuleImpl::instance();
    // This request is never executed, so the test holds it itself.
    kqwf::SharedPtr<ILWRequestWorkPull> request(module.create_work_pull());
    EXPECT_EQ(request->work_type(), -1);
    request->add_work_type(2);
    request->set_work_type(0);
    request->add_work_type(2);
    ASSERT_EQ(request->work_type_count(), 2);
    EXPECT_EQ(request->work_type(), 0);
    EXPECT_EQ(request->work_type_at(1), 2);
    EXPECT_EQ(request->work_type_at(-1), -1);
    EXPECT_EQ(request->work_type_at(2), -1);

    request->set_limit(25);
    EXPECT_EQ(request->serialize_rawdata()["limit"].asInt(), 25);
    // A negative limit falls back to 10; it does not keep the 25 set before.
    request->set_limit(-3);
    EXPECT_EQ(request->serialize_rawdata()["limit"].asInt(), 10);
    EXPECT_EQ(request->serialize_root()["action"].asString(), "work.pull");
}

class LiteWorkPullRefusedRowTest : public LiteWorkPullTest,
                                   public ::testing::WithParamInterface<lwtest::RefusedRow> {};

// If the cursors moved past a row that was not saved, later pulls would start beyond it and the
// row would stay missing.
TEST_P(LiteWorkPullRefusedRowTest, aRowNotSavedKeepsTheCursorsSoTheNextPullBringsItAgain)
{
    server.setReply("work.pull", ok(R"({"works":[)" + work(5, 1, 0, 10, 20) + "," +
                                    work(9, 1, 0, 10, 25, attribute(9, 101, 0, "plan", 10, 30)) +
                                    R"(],"personal_attrs":[)" + attribute(11, 301, 5, "", 40, 0) + "]}"));
    // The parameter is a table name with a condition, and inserts that match it fail until
    // allowInserts().
    refuseInserts(GetParam().trigger);
    ASSERT_NE(pull({1}), nullptr);
    // One refused row holds back all four cursors, the personal time included, whichever table the
    // row was meant for.
    EXPECT_EQ(cursors("1"), "(none)|(none)|(none)|(none)");

    allowInserts();
    ASSERT_NE(pull({1}), nullptr);
    EXPECT_EQ(sentCursors(1), "0|0|0|0") << "the page is asked for again";
    EXPECT_EQ(works(), (std::vector<std::string>{"5|1|0|10|20", "9|1|0|10|25"}));
    EXPECT_EQ(rows("select strval from attributes where attrid=101", 1), std::vector<std::string>{"plan"});
    // The attribute of work 9 gives 30, later than the work's own 25; the personal attribute gives
    // 40.
    EXPECT_EQ(cursors("1"), "9|5|30|40");
}

// One case for each kind of row the page writes: a work, an attribute of a work and a personal
// attribute.
INSTANTIATE_TEST_SUITE_P(
    Rows, LiteWorkPullRefusedRowTest,
    ::testing::Values(lwtest::RefusedRow{"workRow", "work WHEN NEW.workid = 9"},
                      lwtest::RefusedRow{"workAttribute", "attributes WHEN NEW.attrid = 101"},
                      lwtest::RefusedRow{"personalAttribute", "attributes WHEN NEW.attrid = 301"}),
    [](const ::testing::TestParamInfo<lwtest::RefusedRow>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace lite_work_pull_test
