/*
 * Checks the pull of a user's works: what is sent, which work and attribute rows are stored, and
 * that they are there before the handler is called. A user can be pulled once in a process, and a
 * further call returns -1 without sending. That state outlives a single test, so the tests take
 * their user ids from a running counter. A parameterised suite covers replies that must leave the
 * cache empty.
 */
#include "sdk/litework/tests/LwPullFixture.h"

#include "sdk/litework/pulls/lw_work_user_logs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lite_work_user_logs_test {
namespace {

using ov::litework::ILWResponseWorkUserLogs;

namespace {

// Four elements but three works: the bare 17 is no object. Work 32 has status -1 and no
// attributes, and work 33 has a string as ctime and no mtime, so one reply covers the odd shapes.
const char kThreeWorks[] =
    R"({"result":{"code":0},"rawdata":{"works":[)"
    R"({"type":2,"workid":31,"status":0,"ctime":100,"mtime":150,"attributes":[)"
    R"({"cateid":31,"attrid":101,"masterid":31,"strval":"Monday","ctime":100,"mtime":150}]},)"
    R"(17,)"
    R"({"type":2,"workid":32,"status":-1,"ctime":200,"mtime":250},)"
    R"({"type":1,"workid":33,"status":3,"ctime":"300"}]}})";

// Each user is pulled once in the life of the process: every pull of these
// tests is for a user no earlier pull of the process named (--gtest_repeat).
int64_t newUser()
{
    // Static, so the count goes on across tests and repeated runs in the same process; the first
    // id handed out is 900001.
    static int64_t next = 900000;
    return ++next;
}

class LiteWorkUserLogsTest : public lwtest::LwPullFixture {
protected:
    // Calls pull_user_logs and, when it sends, waits for the delivery.
    int pull(int64_t uid, const ILWResponseWorkUserLogs** delivered = nullptr)
    {
        // Counted before the call, so that a delivery from an earlier pull is not taken for this
        // one.
        const size_t before = handler.all().size();
        const int result = module.pull_user_logs(uid);
        if (result == 0) {
            EXPECT_TRUE(handler.waitFor(before + 1)) << "nothing delivered";
        }
        // Also waits after a refused call, so a delivery that should not happen would show up in
        // the handler's list.
        module.wait_idle();
        const std::vector<lwtest::Delivered> all = handler.all();
        // When nothing new arrived, *delivered stays as it was; callers start it at null and check
        // it.
        if (delivered && all.size() > before) {
            EXPECT_TRUE(all.back().request->is_action("work.user_logs"));
            *delivered = dynamic_cast<const ILWResponseWorkUserLogs*>(all.back().response.get());
        }
        return result;
    }
    std::vector<std::string> works()
    {
        return rows("select workid, type, status, ctime, mtime from work order by workid", 5);
    }
};

TEST_F(LiteWorkUserLogsTest, writesTheUsersWorksWithTheirStatusesBeforeDelivery)
{
    server.setReply("work.user_logs", kThreeWorks);
    std::vector<std::string> whenDelivered;
    handler.inspect = [&](ov::litework::ILWRequest*, ov::litework::ILWResponse*) { whenDelivered = works(); };

    const ILWResponseWorkUserLogs* response = nullptr;
    const int64_t user = newUser();
    ASSERT_EQ(pull(user, &response), 0);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), 0);
    ASSERT_EQ(response->work_count(), 3) << "the element that is no object is skipped";
    EXPECT_EQ(response->workid_at(0), 31);
    // Work 33 is the fourth element but has index 2, because the skipped element leaves no gap.
    EXPECT_EQ(response->workid_at(2), 33);
    EXPECT_EQ(response->workid_at(3), -1);
    EXPECT_EQ(sentRawdata(0)["uid"].asInt64(), user);

    // A time written as a string reads 0, as every lenient number does.
    const std::vector<std::string> expected = {"31|2|0|100|150", "32|2|-1|200|250", "33|1|3|0|0"};
    EXPECT_EQ(works(), expected);
    EXPECT_EQ(whenDelivered, expected) << "written before the handler hears of it";
    EXPECT_EQ(rows("select cateid, attrid, masterid, strval, mtime from attributes", 5),
              std::vector<std::string>{"31|101|31|Monday|150"});
}

TEST_F(LiteWorkUserLogsTest, eachUserIsPulledOnceInTheLifeOfTheProcess)
{
    server.setReply("work.user_logs", R"({"result":{"code":0},"rawdata":{"works":[]}})");
    const int64_t first = newUser();
    const int64_t second = newUser();
    // Asking for the first user again after the second shows that past users are remembered, not
    // just the latest one.
    EXPECT_EQ(pull(first), 0);
    EXPECT_EQ(pull(first), -1);
    EXPECT_EQ(pull(second), 0);
    EXPECT_EQ(pull(first), -1);

    // Two requests for four calls: the refused pulls never reached the server.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(sentRawdata(0)["uid"].asInt64(), first);
    EXPECT_EQ(sentRawdata(1)["uid"].asInt64(), second);
    EXPECT_EQ(handler.all().size(), 2u);
}

struct NothingCase {
    const char* name;
    int status;
    std::string body;
    int error;
};

class LiteWorkUserLogsNothingTest : public LiteWorkUserLogsTest,
                                    public ::testing::WithParamInterface<NothingCase> {};

TEST_P(LiteWorkUserLogsNothingTest, storesNothing)
{
    server.setReply("work.user_logs", ovtest::HttpReply::make(GetParam().status, GetParam().body));
    const ILWResponseWorkUserLogs* response = nullptr;
    // The call returns 0 even for these replies, since it reports that the pull was started; the
    // failure arrives later in the response's error code.
    ASSERT_EQ(pull(newUser(), &response), 0);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error_code(), GetParam().error);
    EXPECT_TRUE(works().empty());
    EXPECT_TRUE(rows("select * from attributes", 1).empty());
}

// The first two cases are successes with error 0 that have no list to store. "status502" carries
// the full body that the other test stores, so the HTTP status alone makes it fail.
INSTANTIATE_TEST_SUITE_P(
    Replies, LiteWorkUserLogsNothingTest,
    ::testing::Values(NothingCase{"worksNotAnArray", 200,
                                  R"({"result":{"code":0},"rawdata":{"works":{"workid":5,"type":2}}})", 0},
                      NothingCase{"worksMissing", 200, R"({"result":{"code":0},"rawdata":{}})", 0},
                      NothingCase{"serverError", 200,
                                  R"({"result":{"code":-14001},"rawdata":{"works":[{"workid":5}]}})", 14001},
                      NothingCase{"noResult", 200, R"({"rawdata":{"works":[{"workid":5}]}})", -1},
                      NothingCase{"status502", 502, kThreeWorks, -1},
                      NothingCase{"truncatedJson", 200,
                                  R"({"result":{"code":0},"rawdata":{"works":[)", -1}),
    [](const ::testing::TestParamInfo<NothingCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace lite_work_user_logs_test
