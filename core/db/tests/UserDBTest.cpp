/*
 * Checks the user and friend side of the store: user rows and their mobiles, lists in pinyin
 * order, friends, friend requests, and what opening does to a file that differs from the template.
 * Friends are held both in a table and in a map in memory, so many tests make one change and then
 * look at both. Raw reads and writes on the file set up or confirm what the store's own calls
 * would not show.
 */
#include "core/db/tests/UserDBFixture.h"

#include <gtest/gtest.h>

namespace user_db_test {

namespace {

using namespace storagetest;
using Orvan::FriendInfo;
using Orvan::UserInfo;

class UserDBTest : public UserDBFixture {};

// orgMobile is the number in the person's member row; expected is what the user row must hold once
// 13812345678 has been saved for the same uid.
struct MaskCase {
    const char* name;
    const char* orgMobile;
    const char* expected;
};

class UserDBMobileRuleTest : public UserDBFixture, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(UserDBMobileRuleTest, storedAndReadMobileFollowsOrganisationMask)
{
    // The member row has to be there before the user is saved, because the number is already
    // masked when it is written to the user table.
    ASSERT_TRUE(RawExec(path, std::string("insert into orgmember(id, orgid, mobile, uid) values(1, 9, '") +
                                  GetParam().orgMobile + "', 42);"));
    db.SaveUserInfo(User(42, "Li", "13812345678"));
    UserInfo info;
    ASSERT_TRUE(db.GetUserInfo(42, info));
    EXPECT_EQ(info.mobile, GetParam().expected);
    EXPECT_EQ(RawRows(path, "select mobile from user where id=42;"),
              std::vector<std::string>{GetParam().expected});
}

// A member number with stars makes the user's number masked too. An open one changes nothing: the
// user keeps 13812345678 and does not take over the organisation's 13800000000.
INSTANTIATE_TEST_SUITE_P(UserDBTest, UserDBMobileRuleTest,
                         ::testing::Values(MaskCase{"masked", "138****5678", "138****5678"},
                                           MaskCase{"open", "13800000000", "13812345678"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lookups of members by user id and of groups' members are indexed; a
// file made before the indexes gains them when it is opened.
TEST_F(UserDBTest, aFileWithoutTheLookupIndexesGainsThemAtItsOpen)
{
    const std::vector<std::string> indexes = {"group_member_grpid", "group_member_mid", "orgmember_uid"};
    // Returns the names in the order of the list above, so a plain comparison tells whether all
    // three exist.
    const auto present = [&] {
        std::vector<std::string> found;
        for (const std::string& name : indexes) {
            if (db.QueryIntByText("select count(*) from sqlite_master where type='index' and name=?;",
                                  name) == 1)
                found.push_back(name);
        }
        return found;
    };
    EXPECT_EQ(indexes, present()) << "the template has them";
    for (const std::string& name : indexes)
        db.ExecuteSQL("drop index " + name + ";");
    EXPECT_TRUE(present().empty());
    db.CloseDB();
    // Plain Open is enough to bring the indexes back; the check against the template is not needed
    // for it.
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(indexes, present());
}

TEST_F(UserDBTest, userRoundTripAndLookups)
{
    UserInfo user = User(7, "\xE5\xBC\xA0\xE4\xB8\x89", "139");
    user.sex = 1;
    user.email = "a@b";
    user.signature = "sig";
    EXPECT_TRUE(db.SaveUserInfo(user));
    UserInfo read;
    ASSERT_TRUE(db.GetUserInfo(7, read));
    EXPECT_EQ(read.name, user.name);
    EXPECT_EQ(read.sex, 1);
    EXPECT_EQ(read.email, "a@b");
    EXPECT_EQ(read.signature, "sig");
    // The caller gave no pinyin; the store works it out from the name when it saves.
    EXPECT_EQ(RawRows(path, "select pinyin from user where id=7;"), std::vector<std::string>{"zhangsan"});
    EXPECT_EQ(db.GetUserName(7), user.name);
    EXPECT_EQ(db.GetUidByMobile("139"), 7u);
    EXPECT_EQ(db.GetUidByMobile("000"), 0u);
    // Set to another value to show that a failed read puts uid to 0 yet leaves the other fields,
    // such as the name, as they were.
    read.uid = 99;
    EXPECT_FALSE(db.GetUserInfo(8, read));
    EXPECT_EQ(read.uid, 0u);
    EXPECT_EQ(read.name, user.name);
}

TEST_F(UserDBTest, userWithIdZeroIsNotStored)
{
    // A uid of 0 is skipped without being reported as a failure.
    EXPECT_TRUE(db.SaveUserInfo(User(0, "nobody")));
    EXPECT_EQ(RawRows(path, "select count(*) from user;"), std::vector<std::string>{"0"});
}

TEST_F(UserDBTest, nameListIsInPinyinOrder)
{
    db.AddUsersIfAbsent({{5, "bob"}, {3, "alice"}, {4, "carl"}});
    // User 5 exists already, so the name stays "bob".
    db.AddUsersIfAbsent({{5, "changed"}});
    std::vector<Orvan::UserNamePair> names;
    // An empty list of ids gives no names, rather than all of them.
    db.GetUserNameList({}, names);
    EXPECT_TRUE(names.empty());
    // The unknown 77 is left out, and the result is sorted by name, not in the order asked for.
    db.GetUserNameList({5, 3, 77}, names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], Orvan::UserNamePair(3, "alice"));
    EXPECT_EQ(names[1], Orvan::UserNamePair(5, "bob"));
}

TEST_F(UserDBTest, batchReadGivesEveryIdAnEntry)
{
    // Uid 8 has a member row but no user row, the case between a stored user and an unknown one.
    ASSERT_TRUE(
        RawExec(path, "insert into orgmember(id, orgid, mobile, uid) values(1, 9, '137****0000', 8);"));
    std::map<unsigned, UserInfo> saved{{5, User(5, "five", "135")}, {6, User(6, "six", "136")}};
    db.SaveUserInfos(saved);
    std::map<unsigned, UserInfo> out;
    // Each id asked for gets an entry. 5 is complete, 8 has only the member's mobile and uid 0,
    // and 9 is blank, so callers tell a missing user by the uid.
    db.GetUserInfos({5, 8, 9}, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[5].uid, 5u);
    EXPECT_EQ(out[5].mobile, "135");
    EXPECT_EQ(out[8].uid, 0u);
    EXPECT_EQ(out[8].mobile, "137****0000");
    EXPECT_EQ(out[9].uid, 0u);
    EXPECT_EQ(out[9].mobile, "");
}

TEST_F(UserDBTest, highUserIdsWorkInListsAndLookups)
{
    // Above 2147483647, so the id would turn negative if it were handled as a signed 32-bit number
    // anywhere on the way.
    db.AddUsersIfAbsent({{4000000000u, "big"}});
    std::vector<Orvan::UserNamePair> names;
    db.GetUserNameList({4000000000u}, names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].first, 4000000000u);
    EXPECT_EQ(db.GetUserName(4000000000u), "big");
}

TEST_F(UserDBTest, friendListRoundTripKeepsStarsOfTheTable)
{
    db.AddUsersIfAbsent({{1, "bo"}, {2, "an"}, {3, "cy"}});
    db.SaveFriendList({Friend(1, "bo"), Friend(2, "an")});
    db.SetStarFriend(2, true);
    // The new list contradicts the table on the stars of 1 and 2, claims one for the new friend 3
    // and names 2 twice. The table decides: only 2 keeps its star.
    db.SaveFriendList({Friend(2, "an", 0), Friend(1, "bo", 1), Friend(2, "an again"), Friend(3, "cy", 1)});
    EXPECT_NE(logText().find("More than one friend with uid: 2"), std::string::npos);
    const auto list = db.GetFriendList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].uid, 2u);
    EXPECT_EQ(list[0].star, 1);
    EXPECT_EQ(list[1].star, 0);
    EXPECT_EQ(list[2].star, 0);
    // The map must give the same stars as the table.
    for (const FriendInfo& stored : list) {
        FriendInfo entry;
        ASSERT_TRUE(db.GetFriend(stored.uid, entry));
        EXPECT_EQ(entry.star, stored.star) << stored.uid;
    }
    FriendInfo entry;
    ASSERT_TRUE(db.GetFriend(2, entry));
    // Of two entries with one uid the first is kept, not "an again".
    EXPECT_EQ(entry.name, "an");
}

TEST_F(UserDBTest, starChangeReachesTableAndMap)
{
    db.AddUsersIfAbsent({{1, "bo"}});
    db.AddFriend(1);
    db.SetStarFriend(1, true);
    EXPECT_EQ(db.GetFriendList().at(0).star, 1);
    FriendInfo entry;
    ASSERT_TRUE(db.GetFriend(1, entry));
    EXPECT_EQ(entry.star, 1);
    // The star passed here is 0 but must not undo the one that was set; only the name is taken
    // over.
    db.UpdateFriendInfo(Friend(1, "bob", 0));
    ASSERT_TRUE(db.GetFriend(1, entry));
    EXPECT_EQ(entry.star, 1);
    EXPECT_EQ(entry.name, "bob");
    // Loading fills the map from the table again, which shows that the star was stored and not
    // just remembered.
    db.LoadFriendList();
    ASSERT_TRUE(db.GetFriend(1, entry));
    EXPECT_EQ(entry.star, 1);
}

TEST_F(UserDBTest, updatedFriendTakesTheStarOfTheTableBeforeLoading)
{
    db.AddUsersIfAbsent({{1, "bo"}});
    db.AddFriend(1);
    db.SetStarFriend(1, true);
    db.CloseDB();
    UserDB other;
    other.SetTemplateDir(BuildTemplateDir());
    ASSERT_TRUE(other.OpenAndUpgrade(path));
    // This store has loaded no friends, so its map cannot know the star and the table has to be
    // asked.
    other.UpdateFriendInfo(Friend(1, "bob", 0));
    FriendInfo entry;
    ASSERT_TRUE(other.GetFriend(1, entry));
    EXPECT_EQ(entry.star, 1);
    EXPECT_EQ(entry.name, "bob");
    // Uid 2 has no friend row, so the star of 1 is not believed, though the map still gets an
    // entry.
    other.UpdateFriendInfo(Friend(2, "stranger", 1));
    ASSERT_TRUE(other.GetFriend(2, entry));
    EXPECT_EQ(entry.star, 0);
}

TEST_F(UserDBTest, addFriendWithoutUserRowKeepsItsId)
{
    db.AddFriend(12);
    FriendInfo entry;
    ASSERT_TRUE(db.GetFriend(12, entry));
    EXPECT_EQ(entry.uid, 12u);
    EXPECT_EQ(entry.name, "");
    // The table gets its row even though no user is known; raw rows join their columns with a bar.
    EXPECT_EQ(RawRows(path, "select uid, star from friend;"), std::vector<std::string>{"12|0"});
    EXPECT_TRUE(db.SearchForFriends("a").empty());
}

TEST_F(UserDBTest, friendsAreFoundByPinyinAndRemoved)
{
    db.AddUsersIfAbsent({{1, "\xE5\xBC\xA0\xE4\xB8\x89"}, {2, "\xE6\x9D\x8E\xE5\x9B\x9B"}});
    db.AddFriend(1);
    db.AddFriend(2);
    // The initials of "zhangsan" are enough to find the friend.
    auto found = db.SearchForFriends("zs");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].uid, 1u);
    EXPECT_EQ(db.GetFriendName(2), "\xE6\x9D\x8E\xE5\x9B\x9B");
    // Has to clear the search data, the map and the table together.
    db.RemoveFriend(1);
    EXPECT_TRUE(db.SearchForFriends("zs").empty());
    EXPECT_EQ(db.GetFriendName(1), "");
    EXPECT_EQ(RawRows(path, "select uid from friend;"), std::vector<std::string>{"2"});
}

TEST_F(UserDBTest, savedUserNameReachesFriendMapAndIndex)
{
    db.AddUsersIfAbsent({{1, "old"}});
    db.AddFriend(1);
    // A saved user who is also a friend takes the new name into the map and the search data, and
    // the old name stops matching.
    db.SaveUserInfo(User(1, "\xE7\x8E\x8B\xE4\xBA\x94"));
    EXPECT_EQ(db.GetFriendName(1), "\xE7\x8E\x8B\xE4\xBA\x94");
    EXPECT_EQ(db.SearchForFriends("wangwu").size(), 1u);
    EXPECT_TRUE(db.SearchForFriends("old").empty());
}

TEST_F(UserDBTest, updatedNameKeepsOldPinyinOrder)
{
    db.AddUsersIfAbsent({{1, "aaa"}, {2, "bbb"}});
    db.SaveFriendList({Friend(1, "aaa"), Friend(2, "bbb")});
    // Only the name changes, not the pinyin the list is sorted by. Sorted by the new name, "zzz"
    // would come after "bbb".
    db.UpdateFriendsInfo({Friend(1, "zzz")});
    const auto list = db.GetFriendList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "zzz");
}

TEST_F(UserDBTest, friendRequestsNewestFirstOnePerUser)
{
    Orvan::FriendInvite invite;
    invite.uid = 3;
    invite.name = "c";
    invite.verify_info = "hi";
    db.AddFriendInvite(invite);
    invite.verify_info = "hello again";
    db.AddFriendInvite(invite);
    // Makes the first request older, so that the order of the next two does not hang on the clock.
    ASSERT_TRUE(RawExec(path, "update friendinvite set recv_time=1;"));
    invite.uid = 4;
    db.AddFriendInvite(invite);
    const auto list = db.GetFriendInviteList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, 4u);
    EXPECT_EQ(list[1].verify_info, "hello again");
    Orvan::FriendInvite read;
    ASSERT_TRUE(db.GetFriendInvite(3, read));
    EXPECT_EQ(read.name, "c");
    db.DeleteFriendInvite(3);
    EXPECT_FALSE(db.GetFriendInvite(3, read));
    EXPECT_EQ(db.ClearFriendInvites(), 0);
    EXPECT_TRUE(db.GetFriendInviteList().empty());
}

TEST_F(UserDBTest, closedDatabaseGivesEmptyResults)
{
    db.AddUsersIfAbsent({{1, "a"}});
    db.AddFriend(1);
    db.CloseDB();
    UserInfo info;
    EXPECT_FALSE(db.GetUserInfo(1, info));
    EXPECT_EQ(db.GetUserName(1), "");
    EXPECT_TRUE(db.SaveUserInfo(User(1, "b")));
    EXPECT_TRUE(db.GetFriendList().empty());
    // The map survives the closing and still answers, while the list above is read from the table
    // and is empty. The save made on the closed store did not reach the map.
    EXPECT_EQ(db.GetFriendName(1), "a");
    EXPECT_EQ(db.ClearFriendInvites(), 0);
    EXPECT_EQ(db.GetUidByMobile("1"), 0u);
}

TEST_F(UserDBTest, fileOutOfLayoutStartsAgainFromTemplate)
{
    db.AddUsersIfAbsent({{1, "a"}});
    db.CloseDB();
    // One table more than the template has is enough to put the file out of layout.
    ASSERT_TRUE(RawExec(path, "create table extra(x INT);"));
    ASSERT_TRUE(db.OpenAndUpgrade(path));
    EXPECT_EQ(RawRows(path, "select count(*) from user;"), std::vector<std::string>{"0"});
    EXPECT_TRUE(RawRows(path, "select name from sqlite_master where name='extra';").empty());
    EXPECT_NE(ovtest::readFile(dir.file("dbCheckLog.txt")).find("UserDB::dbUpgradeCheckdb end\xEF\xBC\x9A"),
              std::string::npos);
}

// kept tells whether the file must come through the opening with its rows, or be made anew from
// the template.
struct FormatCase {
    const char* name;
    const char* change; // applied to the file beside an extra table
    bool kept;
};

class UserDBOlderFormatTest : public UserDBFixture, public ::testing::WithParamInterface<FormatCase> {};

// A file of an older data format waits for the migration program, with every
// table and row; one of the template's format out of layout starts again.
TEST_P(UserDBOlderFormatTest, isKeptAsItIsOnlyWhenItsFormatIsOlderThanTheTemplate)
{
    db.AddUsersIfAbsent({{1, "a"}});
    db.CloseDB();
    // The extra table puts the file out of layout in each case, so only the format decides what
    // happens to it.
    ASSERT_TRUE(RawExec(path, std::string("create table friendcard(x INT);") + GetParam().change));
    // Succeeds either way: a file kept for the migration is opened too.
    ASSERT_TRUE(db.OpenAndUpgrade(path));
    EXPECT_EQ(RawRows(path, "select count(*) from sqlite_master where name='friendcard';"),
              std::vector<std::string>{GetParam().kept ? "1" : "0"});
    EXPECT_EQ(RawRows(path, "select count(*) from user;"),
              std::vector<std::string>{GetParam().kept ? "1" : "0"});
    EXPECT_EQ(GetParam().kept, ovtest::readFile(dir.file("dbCheckLog.txt")).find("kept for the migration") !=
                                   std::string::npos);
}

// A missing format table, an empty one and version 1 all count as older and are kept. With the
// format left as the template has it, the file starts again.
INSTANTIATE_TEST_SUITE_P(UserDBTest, UserDBOlderFormatTest,
                         ::testing::Values(FormatCase{"withoutDataFormat", "drop table DataFormat;", true},
                                           FormatCase{"formatOne", "update DataFormat set version = 1;",
                                                      true},
                                           FormatCase{"emptyDataFormat", "delete from DataFormat;", true},
                                           FormatCase{"templateFormat", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace user_db_test
