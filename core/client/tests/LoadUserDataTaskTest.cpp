/*
 * Checks that the task brings stored friends into the database object's memory, and that it fails
 * without a database. The rows are written by plain SQL, so that only the task can make them
 * visible to GetFriend.
 */
#include "core/client/LoadUserDataTask.h"

#include "core/client/tests/UserMngrTestSupport.h"

namespace load_user_data_task_test {
namespace {

using namespace clienttest;

namespace {

class LoadUserDataTaskTest : public UserMngrFixture {};

TEST_F(LoadUserDataTaskTest, withoutDatabaseTheTaskFails)
{
    LoadUserDataTask task(nullptr);
    EXPECT_FALSE(task.Run());
}

TEST_F(LoadUserDataTaskTest, loadsTheStoredFriendsIntoMemory)
{
    // Rows written behind the database object's back, as a former session left them.
    db->ExecuteSQL("insert into user(id, name, signature) values(5, 'Eve', 'hey');");
    db->ExecuteSQL("insert into friend(uid, star) values(5, 1);");
    Orvan::FriendInfo info;
    // Proves the starting point: the row exists, but GetFriend does not know it yet.
    ASSERT_FALSE(db->GetFriend(5, info));
    auto* task = new LoadUserDataTask(db);
    EXPECT_TRUE(task->Run());
    // The task is on the heap and is given up through Release(), not delete; the checks below use
    // only the database.
    task->Release();
    ASSERT_TRUE(db->GetFriend(5, info));
    EXPECT_EQ(info.name, "Eve");
    EXPECT_EQ(info.signature, "hey");
    EXPECT_TRUE(info.star);
}

} // namespace

} // namespace
} // namespace load_user_data_task_test
