/*
 * Checks the in-memory organisation tree: groups under a root, people linked to groups, lookup by
 * member id and by uid, and search over names and mobile numbers. The fixture tests share one
 * small tree built afresh for each test, while the others build their own. The two model tests
 * feed seeded random input both to the tree and to plain maps or lists, then compare the answers.
 * The load order matters: the root comes first, then groups after their parents, then members,
 * because a link to a group the tree does not know is not made.
 */
#include "core/db/MemoryOrgTree.h"

#include "core/db/tests/PinyinSearchModel.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace memory_org_tree_test {
namespace {

using Orvan::GroupInfo;
using Orvan::MemberNameUid;

namespace {

// Builds a record from positional values, so a test can leave out the mobile number and the user
// name. A uid of 0 is used below for a person without a user id of their own to look up.
MemberNameUid member(uint64_t id, const std::string& name, unsigned uid, const std::string& mobile = "",
                     const std::string& userName = "")
{
    MemberNameUid m;
    m.id = id;
    m.name = name;
    m.uid = uid;
    m.mobile = mobile;
    m.user_name = userName;
    return m;
}

// A member id whose low 32 bits are zero: 77 * 4294967296 = 330712481792. The cast must come
// before the shift, as shifting a plain int by 32 is undefined. Ids of this form count as members
// but are left out of the uid collection.
const uint64_t kInvited = uint64_t(77) << 32;

// root 1 -> 2 -> 3, root 1 -> 4
class MemoryOrgTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.SetOrgId(9);
        tree.SetRoot({1, "Acme", 0, 0});
        // The last two values are the location (5) and the pin (3). The group search test relies
        // on both being nonzero here to show that one is returned and the other is not.
        tree.AddGroup({2, "Sales", 5, 3}, 1);
        tree.AddGroup({3, "Sales North", 1, 0}, 2);
        tree.AddGroup({4, "Support", 2, 0}, 1);
        // Alice comes twice with the same id but different groups, which must add a second link
        // and not a second person.
        tree.AddMember(member(10, "Alice", 100, "13800001111"), 2);
        tree.AddMember(member(10, "Alice", 100, "13800001111"), 4);
        // The organisation name is empty, so this person is shown and searched under the user name
        // "Bob".
        tree.AddMember(member(11, "", 101, "13900002222", "Bob"), 3);
        tree.AddMember(member(12, "Carol", 0), 3);
        tree.AddMember(member(kInvited, "Dave", 103), 4);
    }
    MemoryOrgTree tree;
};

TEST_F(MemoryOrgTreeTest, memberInTwoGroupsIsOneRecordWithTwoLinks)
{
    EXPECT_EQ(tree.GetGroupIdsOfUid(100), (std::vector<unsigned>{2, 4}));
    EXPECT_EQ(tree.SearchMembers("Alice").size(), 1u);
}

// A search asked for at most n records gives the first n of the full answer.
TEST_F(MemoryOrgTreeTest, aSearchCutToAFewGivesTheFirstOfTheFullAnswer)
{
    // Both 13800001111 and 13900002222 contain "0000". Alice counts once although she is linked to
    // two groups.
    const std::vector<MemberNameUid> all = tree.SearchMembers("0000");
    ASSERT_EQ(2u, all.size());
    // The limits cover nothing, part of the answer, exactly the answer and more than there is: the
    // sizes must be 0, 1, 2 and 2.
    for (size_t most : {size_t(0), size_t(1), size_t(2), size_t(5)}) {
        const std::vector<MemberNameUid> cut = tree.SearchMembers("0000", most);
        ASSERT_EQ(std::min(most, all.size()), cut.size()) << most;
        for (size_t i = 0; i < cut.size(); ++i)
            EXPECT_EQ(all[i].id, cut[i].id) << most;
    }
}

// Members found by name (digits in the name) come before those found by
// mobile number; any cut of the answer is its start, whichever part it ends in.
TEST(MemoryOrgTreeSearchTest, aCutEndsTheNameMatchesOrTheMobileMatchesInOrder)
{
    MemoryOrgTree tree;
    tree.SetOrgId(9);
    tree.SetRoot({1, "Acme", 0, 0});
    for (unsigned i = 0; i < 30; ++i) {
        // The digits run through 1510 to 1513, and each fifth member carries them in the name as
        // well. Member 100 is "Desk 1510" with mobile 13815100000, so one query can match the same
        // person in both ways.
        const std::string digits = std::to_string(1510 + i % 4);
        tree.AddMember(member(100 + i, i % 5 ? "Staff" : "Desk " + digits, 1000 + i, "138" + digits + "0000"),
                       1);
    }
    // "151" is too short for the mobile search, "0000" occurs only in the mobile numbers, and
    // "9999" matches nothing.
    for (const char* query : {"1510", "151", "0000", "Desk", "Staff", "9999"}) {
        const std::vector<MemberNameUid> all = tree.SearchMembers(query);
        // Going one past the full size also covers a limit larger than the answer. For "1510"
        // there are 2 name matches and 8 mobile matches, so a limit of 2 stops where the names end
        // and 3 takes the first mobile match.
        for (size_t most = 0; most <= all.size() + 1; ++most) {
            const std::vector<MemberNameUid> cut = tree.SearchMembers(query, most);
            ASSERT_EQ(std::min(most, all.size()), cut.size()) << query << " most " << most;
            for (size_t i = 0; i < cut.size(); ++i)
                EXPECT_EQ(all[i].id, cut[i].id) << query << " most " << most;
        }
    }
    // "1510": the desks named so first, then the mobile numbers in member order.
    std::vector<uint64_t> ids;
    // Desks with 1510 need i divisible by both 5 and 4, which gives i = 0 and 20. The mobile part
    // has every fourth i. Members 100 and 120 therefore appear twice: the two parts are joined
    // without removing repeats.
    for (const MemberNameUid& m : tree.SearchMembers("1510"))
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<uint64_t>{100, 120, 100, 104, 108, 112, 116, 120, 124, 128}));
}

TEST_F(MemoryOrgTreeTest, rootCollectsEveryJoinedUidOnceIncludingZero)
{
    // Below the root are Alice (100, linked twice), Bob (101), Carol (0) and the invited Dave, who
    // is left out. The answer is ascending and without repeats, and an unknown group gives an
    // empty one.
    EXPECT_EQ(tree.GetAllMemberUids(1), (std::vector<unsigned>{0, 100, 101}));
    EXPECT_EQ(tree.GetAllMemberUids(3), (std::vector<unsigned>{0, 101}));
    EXPECT_TRUE(tree.GetAllMemberUids(42).empty());
}

TEST_F(MemoryOrgTreeTest, invitedPersonIsMemberButNotInUidCollection)
{
    EXPECT_TRUE(tree.HasMember(kInvited));
    EXPECT_EQ(tree.GetAllMemberUids(4), std::vector<unsigned>{100});
    // Only the collection over groups skips the invited person; lookup by uid still finds the id
    // and the group.
    EXPECT_EQ(tree.GetMemberIdOfUid(103), kInvited);
    EXPECT_EQ(tree.GetGroupIdsOfUid(103), std::vector<unsigned>{4});
}

TEST_F(MemoryOrgTreeTest, firstMemberIdOfAUidStays)
{
    // Uid 100 already belongs to member 10. The new record 55 must not take it over, or lookups by
    // uid would change with later loads.
    tree.AddMember(member(55, "Alice again", 100), 3);
    EXPECT_EQ(tree.GetMemberIdOfUid(100), 10u);
}

// Room asked for before the members (fewer, as many or more than come) or
// after some are in: every member is found by id and by user id.
TEST(MemoryOrgTreeReserveTest, reservedRoomFindsEveryMember)
{
    // Each pair is the room asked for and whether the request comes after the first member. The
    // 1000 members have ids 10 to 1009 and uids 500 to 1499, so 10 is too little room, 1000 exact
    // and 5000 too much.
    for (const auto& [reserved, afterFirst] : std::vector<std::pair<size_t, bool>>{
             {0, false}, {10, false}, {1000, false}, {5000, false}, {1000, true}}) {
        MemoryOrgTree tree;
        tree.SetRoot({1, "Acme", 0, 0});
        if (!afterFirst)
            tree.ReserveMembers(reserved);
        for (unsigned i = 0; i < 1000; ++i) {
            tree.AddMember(member(10 + i, "P" + std::to_string(i), 500 + i), 1);
            // One member is already stored at this point, so making room must keep it findable.
            if (afterFirst && i == 0)
                tree.ReserveMembers(reserved);
        }
        for (unsigned i = 0; i < 1000; ++i) {
            ASSERT_TRUE(tree.HasMember(10 + i)) << reserved << " " << i;
            ASSERT_EQ(10u + i, tree.GetMemberIdOfUid(500 + i)) << reserved << " " << i;
        }
        // Id 5 lies just below the ids used, which shows that spare room is not mistaken for a
        // member.
        EXPECT_FALSE(tree.HasMember(5));
        EXPECT_EQ(1000u, tree.GetAllMemberUids(1).size()) << reserved;
    }
}

TEST_F(MemoryOrgTreeTest, unknownIdsGiveEmptyAnswers)
{
    EXPECT_FALSE(tree.HasGroup(42));
    // 0 is the answer for an unknown uid, so callers have to treat it as "no member".
    EXPECT_EQ(tree.GetMemberIdOfUid(999), 0u);
    EXPECT_TRUE(tree.GetGroupIdsOfUid(999).empty());
}

TEST_F(MemoryOrgTreeTest, memberShownUnderUserNameFollowsRename)
{
    EXPECT_EQ(tree.SearchMembers("Bob").size(), 1u);
    // The rename has to take the old text out of the search as well as put the new one in;
    // otherwise "Bob" would still lead to a person now shown as "Robert".
    tree.UpdateUserName(101, "Robert");
    EXPECT_TRUE(tree.SearchMembers("Bob").empty());
    ASSERT_EQ(tree.SearchMembers("Robert").size(), 1u);
    EXPECT_EQ(tree.SearchMembers("Robert")[0].user_name, "Robert");

    tree.UpdateUserName(100, "Alicia"); // has an organisation name: unchanged
    EXPECT_EQ(tree.SearchMembers("Alice").size(), 1u);
    EXPECT_TRUE(tree.SearchMembers("Alicia").empty());
}

TEST_F(MemoryOrgTreeTest, mobileIsSearchedFromFourBytes)
{
    // Alice's number starts with "138", but three bytes are below the minimum for mobile search
    // and no name contains them. One more digit finds her.
    EXPECT_TRUE(tree.SearchMembers("138").empty());
    EXPECT_EQ(tree.SearchMembers("1380").size(), 1u);
    tree.AddMember(member(20, "1381 fan", 120, "13810009999"), 2);
    EXPECT_EQ(tree.SearchMembers("1381").size(), 2u); // name and mobile both match
}

TEST_F(MemoryOrgTreeTest, groupSearchCarriesLocationAndNoPin)
{
    const auto found = tree.SearchGroups("Sales");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, 2u);
    // Group 2 was added with location 5 and pin 3; the search hands back the location but 0 for
    // the pin.
    EXPECT_EQ(found[0].location, 5);
    EXPECT_EQ(found[0].topmost, 0);
}

TEST_F(MemoryOrgTreeTest, repeatedGroupKeepsItsFirstParent)
{
    // Group 3 already hangs under 2. Had this call moved it, group 4 would also collect 0 and 101
    // from Carol and Bob.
    tree.AddGroup({3, "Moved", 0, 0}, 4);
    EXPECT_EQ(tree.GetAllMemberUids(4), std::vector<unsigned>{100});
    EXPECT_EQ(tree.SearchGroups("Moved").size(), 0u);
}

TEST_F(MemoryOrgTreeTest, unknownParentOrGroupDoesNotLink)
{
    // Groups 50 and 51 are stored but stay unlinked: parent 49 does not exist, and a group that is
    // its own parent would form a loop.
    tree.AddGroup({50, "Orphan", 0, 0}, 49);
    tree.AddGroup({51, "Self", 0, 0}, 51);
    // Eve's group is unknown, so she is kept as a member without a link. Uid 130 thus has no
    // groups and does not show up under the root.
    tree.AddMember(member(30, "Eve", 130), 49);
    EXPECT_TRUE(tree.HasGroup(50));
    EXPECT_TRUE(tree.HasMember(30));
    EXPECT_TRUE(tree.GetGroupIdsOfUid(130).empty());
    EXPECT_EQ(tree.GetAllMemberUids(1), (std::vector<unsigned>{0, 100, 101}));
    EXPECT_TRUE(tree.GetAllMemberUids(51).empty());
}

TEST_F(MemoryOrgTreeTest, clearEmptiesEverything)
{
    tree.Clear();
    EXPECT_EQ(tree.OrgId(), 0u);
    EXPECT_FALSE(tree.HasGroup(1));
    EXPECT_FALSE(tree.HasMember(10));
    EXPECT_TRUE(tree.SearchMembers("Alice").empty());
    EXPECT_TRUE(tree.SearchGroups("Sales").empty());
}

// Random trees checked against a plain model of parents and links.
TEST(MemoryOrgTreeModelTest, agreesWithNaiveModel)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(12345);
    for (int round = 0; round < 30; ++round) {
        MemoryOrgTree tree;
        std::map<unsigned, unsigned> parentOf;          // group -> parent (0 for root)
        std::map<uint64_t, unsigned> uidOf;             // member -> uid (first record)
        std::map<uint64_t, std::set<unsigned>> linksOf; // member -> groups
        std::map<unsigned, uint64_t> firstMemberOfUid;
        tree.SetRoot({1, "g1", 0, 0});
        parentOf[1] = 0;
        const unsigned groupCount = 2 + rng() % 20;
        for (unsigned g = 2; g <= groupCount; ++g) {
            // The parent is drawn from 1 to g - 1, so it has already been added and no loop can
            // arise. For g = 2 it can only be 1.
            const unsigned parent = 1 + rng() % (g - 1);
            tree.AddGroup({g, "g" + std::to_string(g), 0, 0}, parent);
            parentOf[g] = parent;
        }
        for (int i = 0; i < 60; ++i) {
            const bool invited = rng() % 5 == 0;
            // There are at most 10 invited and 40 joined ids for 60 draws, so some ids must
            // repeat, often with another uid or group.
            const uint64_t id = invited ? (uint64_t(1 + rng() % 10) << 32) : 1 + rng() % 40;
            const unsigned uid = rng() % 4 == 0 ? 0 : 1000 + rng() % 30;
            const unsigned group = 1 + rng() % groupCount;
            tree.AddMember(member(id, "m", uid), group);
            // Only the first record of an id sets its uid, while each repeat may still add a link.
            // Uid 0 gets no entry for the lookup by uid.
            if (!uidOf.count(id)) {
                uidOf[id] = uid;
                if (uid)
                    firstMemberOfUid.emplace(uid, id);
            }
            linksOf[id].insert(group);
        }
        // Climbs from g towards the root, whose parent is 0, and counts a group as lying below
        // itself.
        auto isBelow = [&](unsigned g, unsigned top) {
            for (; g != 0; g = parentOf[g])
                if (g == top)
                    return true;
            return false;
        };
        for (unsigned top = 1; top <= groupCount; ++top) {
            // The set gives the ascending order and the single mention of each uid that the tree's
            // answer must have.
            std::set<unsigned> expected;
            for (const auto& [id, groups] : linksOf)
                for (unsigned g : groups)
                    if (Orvan::IsJoinedMemberId(id) && isBelow(g, top))
                        expected.insert(uidOf[id]);
            EXPECT_EQ(tree.GetAllMemberUids(top), std::vector<unsigned>(expected.begin(), expected.end()));
        }
        for (const auto& [uid, id] : firstMemberOfUid) {
            EXPECT_EQ(tree.GetMemberIdOfUid(uid), id);
            // When two members share a uid, the answer has the groups of the first one only, in
            // ascending order.
            EXPECT_EQ(tree.GetGroupIdsOfUid(uid),
                      std::vector<unsigned>(linksOf[id].begin(), linksOf[id].end()));
        }
    }
}

// Members that share their texts (interned once) keep them apart when one is
// renamed, and a cleared tree loaded again carries the texts of the new load.
TEST(MemoryOrgTreeTextTest, sharedTextsStayApartAndFollowReloads)
{
    MemoryOrgTree tree;
    // The second pass loads "Ann" into the tree that held "Bob", so a text left over from the
    // first load would be found.
    for (const std::string& shared : {std::string("Bob"), std::string("Ann")}) {
        tree.Clear();
        tree.SetRoot({1, "Acme", 0, 0});
        tree.AddMember(member(10, "", 100, "13800001111", shared), 1);
        tree.AddMember(member(11, "", 101, "13800002222", shared), 1);
        // Only member 10 has uid 100. Member 11 was loaded with the same user name and must keep
        // it.
        tree.UpdateUserName(100, "Robert");
        const auto kept = tree.SearchMembers(shared);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].id, 11u);
        EXPECT_EQ(kept[0].user_name, shared);
        EXPECT_EQ(kept[0].mobile, "13800002222");
        const auto renamed = tree.SearchMembers("Robert");
        ASSERT_EQ(renamed.size(), 1u);
        EXPECT_EQ(renamed[0].id, 10u);
        EXPECT_EQ(renamed[0].mobile, "13800001111");
        EXPECT_EQ(tree.SearchMembers(shared == "Bob" ? "Ann" : "Bob").size(), 0u);
    }
}

// Random members, renames and searches checked against the plain model: name
// matches first in ranked order, then mobile matches in order of arrival, each
// with the member's first record.
TEST(MemoryOrgTreeModelTest, searchFindsNamesRankedThenMobilesInArrivalOrder)
{
    std::mt19937 rng(77);
    MemoryOrgTree tree;
    tree.SetRoot({1, "root", 0, 0});
    tree.AddGroup({2, "g2", 0, 0}, 1);
    // A member is known to the model by its position in firsts, which is its order of arrival.
    pinyinmodel::Model shownNames; // by order of arrival
    std::vector<MemberNameUid> firsts;
    std::map<uint64_t, unsigned> arrival;
    std::map<unsigned, unsigned> firstOfUid;
    // Three different digits make chance matches in the mobile numbers frequent.
    auto digits = [&](size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += static_cast<char>('0' + rng() % 3);
        return text;
    };
    for (int i = 0; i < 600; ++i) {
        // One step in ten is a rename, possibly of a uid nobody has, which must change nothing.
        if (i % 10 == 9) {
            const unsigned uid = 1000 + rng() % 300;
            const std::string name = pinyinmodel::RandomName(rng);
            tree.UpdateUserName(uid, name);
            const auto first = firstOfUid.find(uid);
            // The rename reaches only the first member of the uid, and it changes the searched
            // name only if that member has no organisation name.
            if (first != firstOfUid.end() && firsts[first->second].name.empty()) {
                firsts[first->second].user_name = name;
                shownNames.Add(first->second, name);
            }
            continue;
        }
        const uint64_t id = rng() % 4 ? 1 + rng() % 400 : uint64_t(1 + rng() % 50) << 32;
        const MemberNameUid record =
            member(id, rng() % 3 ? pinyinmodel::RandomName(rng) : "", rng() % 8 ? 1000 + rng() % 300 : 0,
                   digits(rng() % 8), pinyinmodel::RandomName(rng));
        tree.AddMember(record, 1 + rng() % 2);
        // The tree has been given the repeated record, but its texts must not replace the first
        // ones, so the model ignores it.
        if (arrival.count(id))
            continue;
        arrival[id] = static_cast<unsigned>(firsts.size());
        if (record.uid != 0)
            firstOfUid.emplace(record.uid, static_cast<unsigned>(firsts.size()));
        shownNames.Add(static_cast<unsigned>(firsts.size()), record.ShownName());
        firsts.push_back(record);
    }
    for (int q = 0; q < 300; ++q) {
        const MemberNameUid& sample = firsts[rng() % firsts.size()];
        // A third of the queries are 3 to 5 digits long, on both sides of the four-byte minimum
        // for mobile search. The others are made from a name that is present.
        const std::string query =
            q % 3 == 0 ? digits(3 + rng() % 3) : pinyinmodel::RandomQuery(rng, sample.ShownName());
        const auto found = tree.SearchMembers(query);
        const auto byName = shownNames.Find(query);
        // The name matches fill the front of the answer. This check also keeps the iterator sums
        // below within the found records.
        ASSERT_GE(found.size(), byName.size());
        std::vector<unsigned> order;
        for (const MemberNameUid& record : found) {
            ASSERT_TRUE(arrival.count(record.id));
            const MemberNameUid& first = firsts[arrival[record.id]];
            EXPECT_EQ(std::tie(record.name, record.uid, record.user_name, record.mobile),
                      std::tie(first.name, first.uid, first.user_name, first.mobile));
            order.push_back(arrival[record.id]);
        }
        pinyinmodel::ExpectRankedAsModel(std::vector<unsigned>(order.begin(), order.begin() + byName.size()),
                                         byName, query);
        std::vector<unsigned> byMobile;
        // The length test stands in the loop condition, so for a query under 4 bytes the loop does
        // not run and no mobile matches are expected. Counting upwards gives the order of arrival.
        for (unsigned a = 0; query.size() >= 4 && a < firsts.size(); ++a) {
            if (firsts[a].mobile.find(query) != std::string::npos)
                byMobile.push_back(a);
        }
        EXPECT_EQ(std::vector<unsigned>(order.begin() + byName.size(), order.end()), byMobile) << query;
    }
}

} // namespace

} // namespace
} // namespace memory_org_tree_test
