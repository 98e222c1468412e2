/*
 * Checks how the store keeps an organisation, both as rows in the file and as a tree in memory.
 * Each test begins with the same sample organisation already saved, then queries it, changes it or
 * loads it again. Raw reads of the file beside calls on the store show whether both copies agree.
 * The later tests cover pins, invitations, a store killed while writing and groups that name each
 * other as parent.
 */
#include "core/db/tests/UserDBFixture.h"
#include "testing/ChildPeer.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace user_db_org_test {

namespace {

using namespace storagetest;

// An openMobile of 0 hides the number, so the store masks it: 12345678901 is kept as 123****8901.
CMSData::member_t Member(uint32_t mid, const std::string& name, uint32_t uid, const std::string& mobile = "",
                         int openMobile = 1)
{
    CMSData::member_t member;
    member.mid = mid;
    member.name = name;
    member.uid = uid;
    member.mobile = mobile;
    member.open_mobile = openMobile;
    // A member without a name still gets a real name to be found by: uid 12 becomes "real12",
    // which several tests look for.
    member.udata_realname = name.empty() ? "real" + std::to_string(uid) : name;
    member.custom_data = "{\"CustomList\":[{\"title\":\"t\",\"content\":\"c\"}]}";
    return member;
}

CMSData::group_t Group(uint32_t id, uint32_t parent, const std::string& name, int location = 0)
{
    CMSData::group_t group;
    group.grpid = id;
    group.pid = parent;
    group.name = name;
    group.location = location;
    return group;
}

// Organisation 9, root group 100 "Acme" with children 101 "Sales" (child 103
// "East") and 102 "Dev". Member 1 (uid 11) sits in 101 and 102.
CMSData::org_t Acme()
{
    CMSData::org_t org;
    org.orgid = 9;
    org.grpid = 100;
    org.name = "Acme";
    org.creator_uid = 11;
    org.admins = {11, 12};
    org.invite_flag = 1;
    org.limit_view_member = 2;
    // Larger than 32 bits can hold (4294967295), so a version cut short on its way through the
    // file would show.
    org.version = 5000000000ull;
    org.group = Group(100, 0, "Acme");
    org.group.members = {Member(5, "Boss", 15)};
    CMSData::group_t sales = Group(101, 100, "Sales", 1);
    // Member 2 has no name and only six digits of mobile, for the fallback to the real name and
    // the masking of short numbers.
    sales.members = {Member(1, "Ann", 11, "12345678901", 0), Member(2, "", 12, "123456", 0)};
    CMSData::group_t east = Group(103, 101, "East");
    east.members = {Member(3, "Cy", 13)};
    CMSData::invite_t invite;
    // The store turns this into a member id by shifting it into the high 32 bits.
    invite.inviteid = 77;
    invite.name = "Guest";
    invite.touid = 17;
    invite.mobile = "13900000000";
    invite.context.open_mobile = 1;
    east.invited = {invite};
    // Groups hold their children by value, so East needs its member and invitation before it is
    // put into Sales, and Sales before it is put into the root.
    sales.children = {east};
    CMSData::group_t dev = Group(102, 100, "Dev", 2);
    // Ann appears again under the same member id: one person in two groups. Dan has uid 0, a
    // member without a user account, and shows up as 0 in the uid lists.
    dev.members = {Member(1, "Ann", 11, "12345678901", 0), Member(4, "Dan", 0)};
    org.group.children = {sales, dev};
    return org;
}

// Starts every test from the saved sample. The ids helper keeps the order in which groups come
// back, so comparing its result also checks how siblings are sorted.
class UserDBOrgTest : public UserDBFixture {
protected:
    void SetUp() override
    {
        UserDBFixture::SetUp();
        // Fills the tables and the tree alike, so tests can ask for members at once, without
        // loading first.
        db.SaveOrgStruct(Acme());
    }
    static std::vector<unsigned> ids(const std::vector<Orvan::GroupInfo>& groups)
    {
        std::vector<unsigned> out;
        for (const auto& group : groups)
            out.push_back(group.id);
        return out;
    }
};

TEST_F(UserDBOrgTest, structureIsStoredInTablesAndTree)
{
    // The versions are keyed by root group id, 100, not by organisation id 9.
    EXPECT_EQ(db.GetOrgVersions(), (std::map<unsigned, long long>{{100, 5000000000ll}}));
    EXPECT_EQ(db.GetRootGroupOfOrg(9), 100u);
    EXPECT_EQ(db.GetOrgAdmins(100), (std::vector<unsigned>{11, 12}));
    EXPECT_TRUE(db.IsOrgAdmin(12, 9));
    EXPECT_FALSE(db.IsOrgAdmin(13, 9));
    EXPECT_EQ(db.GetOrgInviteFlag(9), 1);
    EXPECT_EQ(db.IsLimitViewMember(100), 2);
    EXPECT_EQ(ids(db.GetRootGroups()), std::vector<unsigned>{100});
    // Dev comes before Sales although Sales was saved first, so the order is not that of saving.
    EXPECT_EQ(ids(db.GetChildrenGroups(100)), (std::vector<unsigned>{102, 101}));
    std::map<unsigned, std::string> names;
    db.GetMyOrgId2Name(names);
    EXPECT_EQ(names, (std::map<unsigned, std::string>{{9, "Acme"}}));
    EXPECT_EQ(db.GetGroupName(103), "East");
    EXPECT_EQ(db.GetOrgIdOfGroup(103), 9u);
    // Collects the whole subtree, sorted and without repeats: Ann is in two groups but listed
    // once, Dan gives the 0, and the invited uid 17 is left out.
    EXPECT_EQ(db.GetAllMembersOfGroup(100), (std::vector<unsigned>{0, 11, 12, 13, 15}));
    // Uid 13 belongs to East, the child of Sales, and is reached through it.
    EXPECT_EQ(db.GetAllMembersOfGroup(101), (std::vector<unsigned>{11, 12, 13}));
    EXPECT_TRUE(db.IsUserInGroup(11, 102));
    EXPECT_FALSE(db.IsUserInGroup(13, 102));
    EXPECT_EQ(db.GetMemberId(103, 13), 3u);
    // Ann is not in group 103 itself, yet her member id is found, so this lookup reaches beyond
    // the group's own members.
    EXPECT_EQ(db.GetMemberIdByGroup(11, 103), 1u);
    // Uid 17 is known only from an invitation and still counts as being in the organisation.
    EXPECT_TRUE(db.IsUserInOrg(17, 9));
    EXPECT_TRUE(db.IsUserInLocalOrgs(11));
    EXPECT_FALSE(db.IsUserInLocalOrgs(99));
    // The second argument is a member id, not a uid: member 1 is Ann, whose uid is 11.
    EXPECT_EQ(db.GetMemberInGroups(9, 1), (std::vector<unsigned>{101, 102}));
}

// The people staged while storing are held in memory; the staging table goes
// with the store, and that memory with it.
TEST_F(UserDBOrgTest, theStagingTableIsGoneOnceTheStoreIsDone)
{
    // The bound 1 makes the condition true for each row, so this counts everything in the
    // temporary schema; 0 means that neither a table nor an index was left there.
    EXPECT_EQ(0, db.QueryIntByInt("select count(*) from temp.sqlite_master where ?;", 1));
    // An update is a second way into the store and has to clean up after itself as well.
    db.UpdateOrgStruct(Acme());
    EXPECT_EQ(0, db.QueryIntByInt("select count(*) from temp.sqlite_master where ?;", 1));
    EXPECT_EQ(db.GetAllMembersOfGroup(101), (std::vector<unsigned>{11, 12, 13}));
}

// An organisation of people in groups of fifty, larger than the page cache.
CMSData::org_t LargeOrg(int people)
{
    // With 60000 people this makes 1200 groups, ids 2001 to 3200, below a root of 2000. Neither
    // the group ids nor the uids, from 100000 on, meet those of the sample organisation.
    CMSData::org_t org;
    org.orgid = 20;
    org.grpid = 2000;
    org.name = "Large";
    org.group = Group(2000, 0, "Large");
    for (int i = 0; i < people; ++i) {
        // True for the first person too, so back() below has a group to return. Person 50 opens
        // "Dept1" with id 2002.
        if (i % 50 == 0)
            org.group.children.push_back(Group(2001 + uint32_t(i / 50), 2000, "Dept" + std::to_string(i / 50)));
        org.group.children.back().members.push_back(
            Member(uint32_t(10000 + i), "Person" + std::to_string(i), uint32_t(100000 + i)));
    }
    return org;
}

// Killed while it stores a large organisation, the store leaves the file as
// it was: sound, with the organisation stored before whole and no part of the
// new one.
TEST_F(UserDBOrgTest, aStoreKilledHalfwayLeavesTheFileAsItWas)
{
    const char kPeer[] = "ORVAN_TEST_ORG_STORE_PEER";
    // The child process runs this same test body and takes this branch. Its own SetUp has made
    // another file in another directory, so the path to write to must come from the parent.
    if (ovtest::ChildPeer::IsPeer(kPeer)) {
        ovtest::LineChannel parent = ovtest::ChildPeer::ParentChannel();
        std::string file;
        if (!parent.read(file, ovtest::scaled(30000)))
            ::_exit(2);
        // The child leaves through _exit on each way out, so neither the fixture's teardown nor
        // the test framework's report runs in it.
        UserDB store;
        store.SetTemplateDir(BuildTemplateDir());
        if (!store.OpenAndUpgrade(file))
            ::_exit(3);
        // Built before "storing" is sent, so that only the store itself is still to come when the
        // parent begins to wait for the journal.
        const CMSData::org_t large = LargeOrg(60000);
        parent.send("storing");
        store.SaveOrgStruct(large);
        parent.send("stored");
        ::_exit(0);
    }
    const std::string count =
        "select (select count(*) from orgmember), (select count(*) from orggroup), "
        "(select count(*) from group_member);";
    // Three counts in one row, taken before the child starts, to be compared as a whole after the
    // kill.
    const std::vector<std::string> before = RawRows(path, count);
    {
        ovtest::ChildPeer peer(kPeer);
        ASSERT_EQ(peer.ask(path, ovtest::scaled(60000)), "storing");
        // The store's journal exists from its first page written to the file
        // until its commit.
        ASSERT_TRUE(ovtest::eventually([&] { return std::filesystem::exists(path + "-journal"); }, 60000));
        // SIGKILL cannot be caught, so the child has no chance to roll back or to remove its
        // journal.
        peer.kill(SIGKILL);
    }
    // Killed halfway: its journal is left behind, and the next reader rolls it back.
    EXPECT_TRUE(std::filesystem::exists(path + "-journal"));
    // Reading the file settles the journal, which is why the check that it exists has to come
    // before this line.
    EXPECT_EQ(RawRows(path, "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
    EXPECT_EQ(RawRows(path, count), before);
    // The tree in db was filled by SetUp and would answer whatever the file holds. A second store
    // has to load everything from disk.
    db.CloseDB();
    UserDB reopened;
    reopened.SetTemplateDir(BuildTemplateDir());
    ASSERT_TRUE(reopened.OpenAndUpgrade(path));
    reopened.LoadFriendList();
    EXPECT_EQ(reopened.GetRootGroupOfOrg(9), 100u);
    EXPECT_EQ(reopened.GetAllMembersOfGroup(101), (std::vector<unsigned>{11, 12, 13}));
    // 0 means the organisation is unknown: nothing of the large one was kept.
    EXPECT_EQ(reopened.GetRootGroupOfOrg(20), 0u);
}

TEST_F(UserDBOrgTest, storesIntoEmptyAndFilledTablesKeepTheTemplatesIndexes)
{
    // Compares the SQL text as well as the names, so an index made again in another form would be
    // noticed. Sorting by name makes the two lists comparable.
    const std::string indexes = "select name, sql from sqlite_master where type='index' order by name;";
    const std::vector<std::string> made = RawRows(BuildTemplateDir() + "/1001.db3", indexes);
    ASSERT_GE(made.size(), 3u);
    // Acme went into empty tables; another organisation joins filled ones.
    EXPECT_EQ(made, RawRows(path, indexes));
    CMSData::org_t other = Acme();
    other.orgid = 10;
    other.grpid = 200;
    // Replaces the whole copied tree, so none of Acme's groups or members are stored a second time
    // under organisation 10.
    other.group = Group(200, 0, "Other");
    other.group.members = {Member(8, "Eve", 18)};
    db.SaveOrgStruct(other);
    EXPECT_EQ(made, RawRows(path, indexes));
    EXPECT_EQ(db.GetAllMembersOfGroup(200), std::vector<unsigned>{18});
    EXPECT_EQ(db.GetAllMembersOfGroup(101), (std::vector<unsigned>{11, 12, 13}));
    // An index can exist and still go unused, so the plan of the lookup is checked too: one step,
    // naming the index on the group id.
    const std::vector<std::string> plan =
        RawRows(path, "explain query plan select mid from group_member where grpid=101;");
    ASSERT_EQ(1u, plan.size());
    EXPECT_NE(std::string::npos, plan[0].find("group_member_grpid")) << plan[0];
}

TEST_F(UserDBOrgTest, countsWholeSubtrees)
{
    // Without the flag each place in a group counts: Boss 1, Sales 2, East 1 and its invitation,
    // Dev 2, which makes 7. Ann is counted twice.
    EXPECT_EQ(db.GetOrgCount(9, false), 7);
    EXPECT_EQ(db.GetOrgCount(9, true), 6);
    EXPECT_EQ(db.GetGrpCount(100, true), 6);
    EXPECT_EQ(db.GetGrpCount(100, false), 7);
    // Sales has 2 of its own, and East adds Cy and the invited guest.
    EXPECT_EQ(db.GetGrpCount(101, false), 4);
    EXPECT_EQ(db.GetGrpCount(555, false), 0);
    // A closed store answers -1, which callers can tell from the 0 of an unknown group.
    db.CloseDB();
    EXPECT_EQ(db.GetGrpCount(100, false), -1);
    EXPECT_EQ(db.GetOrgCount(9, false), -1);
}

TEST_F(UserDBOrgTest, hiddenMobilesAreMaskedOnDiskAndInTree)
{
    // The first three digits stay. Of eleven digits the last four stay too; of six, the rest turns
    // into stars.
    EXPECT_EQ(RawRows(path, "select mobile from orgmember where id in (1,2) order by id;"),
              (std::vector<std::string>{"123****8901", "123***"}));
    const auto byName = db.SearchForMembers("Ann");
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].mobile, "123****8901");
    const auto real = db.SearchForMembers("real12");
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real[0].mobile, "123***");
    // 4567 are the four digits hidden in Ann's number. A hit would mean that the full number is
    // still held in the search data.
    EXPECT_TRUE(db.SearchForMembers("4567").empty());
    Orvan::UserInfo user;
    // The user row made from the member carries the masked number as well.
    ASSERT_TRUE(db.GetUserInfo(11, user));
    EXPECT_EQ(user.mobile, "123****8901");
}

TEST_F(UserDBOrgTest, invitedPersonUsesHighHalfAndGetsNoUserRow)
{
    // 77 shifted by 32 bits is 330712481792. Ordinary member ids fit in 32 bits, so the two kinds
    // cannot collide.
    const uint64_t id = uint64_t(77) << 32;
    Orvan::MemberInfo info;
    ASSERT_TRUE(db.GetMemberInfo(id, info));
    EXPECT_EQ(info.name, "Guest");
    EXPECT_EQ(info.uid, 17u);
    EXPECT_EQ(info.sex, 0);
    EXPECT_TRUE(info.custom_data.empty());
    EXPECT_EQ(db.GetUserName(17), "");
    EXPECT_EQ(db.GetOrgIdOfMember(id), 9u);
    EXPECT_EQ(db.GetAllMembersOfGroup(103), std::vector<unsigned>{13});
}

TEST_F(UserDBOrgTest, memberDetailsAndUpdate)
{
    Orvan::MemberInfo info;
    // Set beforehand to show that the read leaves grpids as the caller had them.
    info.grpids = {1, 2};
    ASSERT_TRUE(db.GetMemberInfo(3, info));
    EXPECT_EQ(info.id, 3u);
    EXPECT_EQ(info.orgid, 9u);
    EXPECT_EQ(info.grpids, (std::vector<unsigned>{1, 2}));
    ASSERT_EQ(info.custom_data.size(), 1u);
    EXPECT_EQ(info.custom_data[0], std::make_pair(std::string("t"), std::string("c")));
    info.name = "Cyrus";
    info.custom_data = {{"a", "b"}};
    EXPECT_TRUE(db.UpdateMemberInfo(info));
    Orvan::MemberInfo read;
    ASSERT_TRUE(db.GetMemberInfo(3, read));
    EXPECT_EQ(read.name, "Cyrus");
    EXPECT_EQ(read.custom_data, info.custom_data);
    // No such member: the update reports false and adds nothing, as the next read shows.
    info.id = 999;
    EXPECT_FALSE(db.UpdateMemberInfo(info));
    EXPECT_FALSE(db.GetMemberInfo(999, read));
    // The failed read clears the id, which still held 3 from the read before.
    EXPECT_EQ(read.id, 0u);
    // Ann is one member in two groups, so she comes back once.
    EXPECT_EQ(db.GetMembersOfUser(11).size(), 1u);
    Orvan::MemberNameUid light;
    ASSERT_TRUE(db.GetMemberNameUid(1, 102, light));
    EXPECT_EQ(light.name, "Ann");
    // Here the group has to be the member's own: Ann is not in 103, and no other group is tried.
    EXPECT_FALSE(db.GetMemberNameUid(1, 103, light));
}

TEST_F(UserDBOrgTest, memberListsFillUserNames)
{
    // Only the group's direct members are listed; Cy, in the child group, is not among them.
    const auto members = db.GetMembers(101);
    ASSERT_EQ(members.size(), 2u);
    const auto nameless =
        std::find_if(members.begin(), members.end(), [](const auto& m) { return m.id == 2; });
    ASSERT_NE(nameless, members.end());
    EXPECT_EQ(nameless->user_name, "real12");
    std::vector<Orvan::MemberNameUid> grp;
    db.GetGrpMembers(102, grp);
    EXPECT_EQ(grp.size(), 2u);
    std::map<unsigned, std::string> orgMembers;
    db.GetOrgMembers(9, orgMembers);
    EXPECT_EQ(orgMembers[12], "real12");
    std::vector<unsigned> uids;
    db.GetOrgMemberUids(9, uids);
    EXPECT_EQ(uids.size(), 6u);
    EXPECT_EQ(db.GetMyGroups(11).size(), 2u);
}

TEST_F(UserDBOrgTest, pinningOrdersSiblings)
{
    // Pinning returns the new rank. The later pin gets the higher one and stands first, so 102
    // with rank 2 precedes 101 with rank 1.
    EXPECT_EQ(db.SetGroupTopmost(101, true), 1);
    EXPECT_EQ(db.SetGroupTopmost(102, true), 2);
    EXPECT_EQ(ids(db.GetChildrenGroups(100)), (std::vector<unsigned>{102, 101}));
    // Unpinning sets the rank back to 0, and 101, still pinned, moves ahead of 102.
    EXPECT_EQ(db.SetGroupTopmost(102, false), 0);
    EXPECT_EQ(db.GetGroupTopmost(102), 0);
    EXPECT_EQ(ids(db.GetChildrenGroups(100)), (std::vector<unsigned>{101, 102}));
    EXPECT_EQ(db.SetGroupTopmost(555, true), 0);
}

TEST_F(UserDBOrgTest, updateKeepsPinsOfRemainingGroups)
{
    db.SetGroupTopmost(101, true);
    db.SetGroupTopmost(103, true);
    CMSData::org_t org = Acme();
    // children[0] is Sales; clearing it takes East, group 103, out of the new structure.
    org.group.children[0].children.clear();
    db.UpdateOrgStruct(org);
    EXPECT_EQ(db.GetGroupTopmost(101), 1);
    EXPECT_EQ(db.GetGroupName(103), "");
    org = Acme();
    db.UpdateOrgStruct(org);
    // The pin went with the group, so coming back under the same id does not restore it.
    EXPECT_EQ(db.GetGroupTopmost(103), 0);
    // A full save drops the pins that an update keeps: 101 was still pinned until here.
    db.SaveOrgStruct(org);
    EXPECT_EQ(db.GetGroupTopmost(101), 0);
}

TEST_F(UserDBOrgTest, pathRunsFromGroupToRoot)
{
    EXPECT_EQ(db.GetFullOrgPath(100), std::vector<std::string>{"Acme"});
    EXPECT_EQ(db.GetFullOrgPath(103), (std::vector<std::string>{"East", "Sales", "Acme"}));
    EXPECT_TRUE(db.GetFullOrgPath(555).empty());
}

TEST_F(UserDBOrgTest, searchesCoverGroupsAndMembers)
{
    const auto groups = db.SearchForGroups("Sal");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, 101u);
    EXPECT_EQ(groups[0].location, 1);
    EXPECT_EQ(groups[0].topmost, 0);
    EXPECT_EQ(db.SearchForMembers("Cy").size(), 1u);
}

TEST_F(UserDBOrgTest, loadRebuildsTheSameTree)
{
    UserDB other;
    other.SetTemplateDir(BuildTemplateDir());
    db.CloseDB();
    ASSERT_TRUE(other.OpenAndUpgrade(path));
    // Opening the file does not fill the tree. LoadFriendList does, for organisations as well as
    // friends.
    EXPECT_TRUE(other.GetAllMembersOfGroup(100).empty());
    other.LoadFriendList();
    EXPECT_EQ(other.GetAllMembersOfGroup(100), (std::vector<unsigned>{0, 11, 12, 13, 15}));
    EXPECT_EQ(other.GetMemberId(102, 11), 1u);
    EXPECT_EQ(other.SearchForMembers("real12").size(), 1u);
    EXPECT_EQ(other.SearchForMembers("8901").at(0).mobile, "123****8901");
}

TEST_F(UserDBOrgTest, userNameChangeReachesTreeMember)
{
    // Member 2 has no name of its own and is found by the user's name, so the search data must
    // follow the new one and forget "real12".
    db.SaveUserInfo(User(12, "Renamed"));
    EXPECT_EQ(db.SearchForMembers("Renamed").size(), 1u);
    EXPECT_TRUE(db.SearchForMembers("real12").empty());
}

TEST_F(UserDBOrgTest, deletingByRootGroupRemovesRowsInvitesAndTree)
{
    Orvan::OrgInvite invite;
    invite.orgid = 9;
    invite.grpid = 101;
    invite.grp_name = "Sales";
    db.AddOrgInvite(invite);
    // An unknown root group must leave everything alone, including the stored invitation.
    EXPECT_FALSE(db.DeleteOrgByRootGroup(555));
    EXPECT_TRUE(db.IsOrgInviteStored(101));
    EXPECT_TRUE(db.DeleteOrgByRootGroup(100));
    EXPECT_FALSE(db.IsOrgInviteStored(101));
    for (const char* table : {"organization", "orggroup", "orgmember", "group_member", "org_admin"})
        EXPECT_EQ(RawRows(path, std::string("select count(*) from ") + table + ";"),
                  std::vector<std::string>{"0"})
            << table;
    EXPECT_TRUE(db.GetAllMembersOfGroup(100).empty());
    // User rows outlive the organisation that brought them.
    EXPECT_EQ(db.GetUserName(11), "Ann");
}

TEST_F(UserDBOrgTest, invitationsOnePerGroupNewestFirst)
{
    Orvan::OrgInvite invite;
    invite.orgid = 9;
    invite.grpid = 102;
    invite.as_name = "me";
    db.AddOrgInvite(invite);
    db.AddOrgInvite(invite);
    // Ages the stored invitation, since two added in quick succession could carry the same time
    // and leave their order open.
    ASSERT_TRUE(RawExec(path, "update orginvite set recv_time=1;"));
    invite.grpid = 103;
    db.AddOrgInvite(invite);
    const auto list = db.GetOrgInviteList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].grpid, 103u);
    EXPECT_EQ(list[1].as_name, "me");
    // Uid 11 is in group 102 but not in 103, so only the first invitation goes.
    db.DeleteInvitesOfJoinedGroups(9, 11);
    EXPECT_FALSE(db.IsOrgInviteStored(102));
    EXPECT_TRUE(db.IsOrgInviteStored(103));
    // Uid 13 is in group 103, but that group belongs to organisation 9, not 42, so the invitation
    // stays.
    db.DeleteInvitesOfJoinedGroups(42, 13);
    EXPECT_TRUE(db.IsOrgInviteStored(103));
    db.DeleteOrgInvite(103);
    EXPECT_FALSE(db.IsOrgInviteStored(103));
    db.AddOrgInvite(invite);
    EXPECT_EQ(db.ClearOrgInvites(), 0);
    EXPECT_TRUE(db.GetOrgInviteList().empty());
}

TEST_F(UserDBOrgTest, parentCycleInFileEndsEveryWalk)
{
    // Groups 501 and 502 are each other's parent, so following either parents or children would go
    // round for ever unless visited groups are remembered. The rows are written straight into the
    // file and reach the tree with the load below.
    ASSERT_TRUE(RawExec(path, "insert into organization(id, root_grpid, name) values(50, 501, 'Loop');"
                              "insert into orggroup values(501, 50, 502, 'A', 0, 0, 'a', 0);"
                              "insert into orggroup values(502, 50, 501, 'B', 0, 0, 'b', 0);"
                              "insert into orgmember(id, orgid, name, uid) values(900, 50, 'Zed', 90);"
                              "insert into group_member values(50, 502, 900, 0);"));
    db.LoadFriendList();
    EXPECT_EQ(db.GetAllMembersOfGroup(502), std::vector<unsigned>{90});
    // The path stops before it would name A a second time.
    EXPECT_EQ(db.GetFullOrgPath(501), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(db.GetGrpCount(501, false), 1);
    EXPECT_EQ(db.SearchForMembers("Zed").size(), 1u);
}

} // namespace

} // namespace user_db_org_test
