/*
 * Checks how changing the members of an existing work updates the cached member rows. The fixture
 * first posts task 500, so the changes run against rows written by the real post path. Removed
 * users keep their row with value -1, and added ones get a fresh row. Removals take effect before
 * additions, which is what lets one request change a user's role.
 */
#include "sdk/litework/actions/lw_work_post.h"
#include "sdk/litework/actions/lw_work_set_member.h"
#include "sdk/litework/tests/LwActionFixture.h"

namespace lw_work_set_member_test {
namespace {

using namespace ov::litework;
using kqwf::SharedPtr;
using ovtest::HttpReply;

namespace {

// Task 500 with members 11 and 12 in the cache, posted as the core posts it.
class LwWorkSetMemberTest : public lwtest::LwActionFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, as the post below already relies on its server
        // and module.
        LwActionFixture::SetUp();
        server.setReply("work.post", R"({"result":{"code":0},"rawdata":{"workid":500,"ctime":1000}})");
        SharedPtr<ILWRequestWorkPost> post(module->create_work_post());
        post->set_type(1);
        post->add_member(3, 11, "Bob");
        post->add_member(3, 12, "Carol");
        // This post is the server's first request, so the tests read their own with
        // receivedRawdata(1). It also caches the poster Alice, user 7, as a third member.
        run<ILWResponseWorkPost>(post);
    }

    // Each string reads slaveid|value|strval|ctime|mtime, ordered by user. The 5 matches the
    // number of selected columns and has to change with the query.
    std::vector<std::string> members()
    {
        return rows("select slaveid, value, strval, ctime, mtime from attributes where attrid=104 "
                    "and cateid=500 and masterid=500 order by slaveid",
                    5);
    }
};

TEST_F(LwWorkSetMemberTest, removeListKeepsEachUserOnce)
{
    SharedPtr<ILWRequestWorkSetMember> request(module->create_work_set_member());
    request->add_remove_uid(11);
    request->add_remove_uid(12);
    request->add_remove_uid(11);
    ASSERT_EQ(request->remove_uid_count(), 2);
    EXPECT_EQ(request->remove_uid_at(1), 12);
    // A position outside the list gives 0 rather than an error, so 0 cannot be told apart from a
    // stored uid 0.
    EXPECT_EQ(request->remove_uid_at(-1), 0);
    EXPECT_EQ(request->remove_uid_at(2), 0);
    EXPECT_FALSE(request->erase_remove_uid(13));
    EXPECT_TRUE(request->erase_remove_uid(11));
    EXPECT_EQ(request->remove_uid_at(0), 12);
    request->clear_remove_uids();
    EXPECT_EQ(request->remove_uid_count(), 0);
}

TEST_F(LwWorkSetMemberTest, removingOnlyWithdrawsTheirRows)
{
    server.setReply("work.set_member", R"({"result":{"code":0},"rawdata":{"workid":500,"mtime":2000}})");
    SharedPtr<ILWRequestWorkSetMember> request(module->create_work_set_member());
    request->set_workid(500);
    request->add_remove_uid(12);
    // User 99 is not a member. The id is still sent, but no row is created for it.
    request->add_remove_uid(99);
    run<ILWResponseWorkSetMember>(request);

    EXPECT_EQ(compact(receivedRawdata(1)), R"({"add":[],"platform":"win","remove":[12,99],"workid":500})");
    // Carol's row stays, with her name and ctime 1000. Just value and mtime change, to -1 and
    // 2000.
    EXPECT_EQ(members(),
              (std::vector<std::string>{"7|0|Alice|1000|0", "11|3|Bob|1000|0", "12|-1|Carol|1000|2000"}));
}

TEST_F(LwWorkSetMemberTest, addingOnlySavesTheNewMembers)
{
    server.setReply("work.set_member", R"({"result":{"code":0},"rawdata":{"workid":500,"mtime":2000}})");
    SharedPtr<ILWRequestWorkSetMember> request(module->create_work_set_member());
    request->set_workid(500);
    request->add_member(3, 13, "Dan");
    run<ILWResponseWorkSetMember>(request);

    EXPECT_EQ(
        compact(receivedRawdata(1)),
        R"({"add":[{"attrid":104,"cateid":0,"ctime":0,"masterid":0,"mtime":0,"slaveid":13,"strval":"Dan",)"
        R"("value":3}],"platform":"win","remove":[],"workid":500})");
    // For a new member the server's 2000 becomes ctime and mtime stays 0; for a removed one it
    // goes into mtime.
    EXPECT_EQ(members(), (std::vector<std::string>{"7|0|Alice|1000|0", "11|3|Bob|1000|0", "12|3|Carol|1000|0",
                                                   "13|3|Dan|2000|0"}));
    EXPECT_EQ(request->member_at(0)->cateid(), 500);
}

TEST_F(LwWorkSetMemberTest, userRemovedAndAddedEndsWithTheNewRole)
{
    server.setReply("work.set_member", R"({"result":{"code":0},"rawdata":{"workid":500,"mtime":2000}})");
    SharedPtr<ILWRequestWorkSetMember> request(module->create_work_set_member());
    request->set_workid(500);
    request->add_remove_uid(11);
    request->add_member(1, 11, "Bob");
    run<ILWResponseWorkSetMember>(request);

    // Bob ends with role 1, ctime 2000 and mtime 0. Had the removal been applied last, his row
    // would hold -1 instead.
    EXPECT_EQ(members(),
              (std::vector<std::string>{"7|0|Alice|1000|0", "11|1|Bob|2000|0", "12|3|Carol|1000|0"}));
}

TEST_F(LwWorkSetMemberTest, failedChangeTouchesNoMember)
{
    // The cache already holds the posted task, so a failure is checked against this snapshot and
    // not against an empty cache.
    const std::vector<std::string> before = allRows();
    for (const HttpReply& failure :
         {HttpReply::make(200, R"({"result":{"code":-14004},"rawdata":{"workid":500,"mtime":5}})"),
          HttpReply::make(500, R"({"result":{"code":0},"rawdata":{"workid":500,"mtime":5}})")}) {
        server.setReply("work.set_member", failure);
        SharedPtr<ILWRequestWorkSetMember> request(module->create_work_set_member());
        request->set_workid(500);
        request->add_remove_uid(11);
        request->add_member(1, 13, "Dan");
        ILWResponseWorkSetMember* response = run<ILWResponseWorkSetMember>(request);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->workid(), 0);
        EXPECT_EQ(allRows(), before) << failure.body;
    }
}

} // namespace

} // namespace
} // namespace lw_work_set_member_test
