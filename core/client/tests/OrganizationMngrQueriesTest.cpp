/*
 * Checks the read side of the organisation manager: names, paths, members, counts, rights and
 * searches, against a directory that is stored afresh before each query test. Acme has root group
 * 10 with children 11 (Sales) and 13, and 12 (Field) below 11; Beta has root 20. Bob, uid 200 and
 * mid 2, sits in both 11 and 12, which is what separates counts of people from counts of entries.
 * The check of joined ids at the end works on plain numbers and needs no directory.
 */
#include "core/client/OrganizationMngr.h"

#include "core/client/tests/OrgMngrFixture.h"

namespace organization_mngr_queries_test {
namespace {

using namespace orgtest;

// Initialised before main runs, so the environment is registered before the first test starts.
const auto* const kEnvironment = ovtest::addEnvironment(new ClientEnvironment);

namespace {

// The directory as the GUI reads it, after one structure reply.
class OrganizationMngrQueriesTest : public OrganizationMngrTest {
protected:
    void SetUp() override
    {
        OrganizationMngrTest::SetUp();
        store({Acme(), Beta()});
    }
};

// The set drops order and duplicates, so a member listed twice would not show up in these
// comparisons.
std::set<unsigned> Uids(const std::vector<Orvan::MemberNameUid>& members)
{
    std::set<unsigned> uids;
    for (const Orvan::MemberNameUid& m : members)
        uids.insert(m.uid);
    return uids;
}

TEST_F(OrganizationMngrQueriesTest, groupsAndPaths)
{
    std::map<unsigned, std::string> names;
    mngr->GetMyOrgId2Name(names);
    EXPECT_EQ(names, (std::map<unsigned, std::string>{{1, "Acme"}, {2, "Beta"}}));
    EXPECT_EQ(GroupIds(mngr->GetChildrenGroups(11)), std::set<unsigned>{12});
    EXPECT_TRUE(mngr->GetChildrenGroups(12).empty());
    EXPECT_EQ(GroupIds(mngr->GetMyGroups(200)), (std::set<unsigned>{11, 12}));
    EXPECT_TRUE(mngr->GetMyGroups(kMe).empty());
    EXPECT_EQ(mngr->GetFullOrgPath(10), std::vector<std::string>{"Acme"});
    // The path runs upwards, from the group itself to the root; an unknown group gives an empty
    // path.
    EXPECT_EQ(mngr->GetFullOrgPath(12), (std::vector<std::string>{"Field", "Sales", "Acme"}));
    EXPECT_TRUE(mngr->GetFullOrgPath(99).empty());
}

TEST_F(OrganizationMngrQueriesTest, pinnedGroupComesFirstAmongItsSiblings)
{
    // The later pin gets the higher rank, 1 for group 13 and then 2 for group 11, and the higher
    // rank is listed first. Unpinning 11 returns it to 0, so 13 with rank 1 takes the lead.
    EXPECT_EQ(mngr->SetGroupTopmost(13, true), 1);
    EXPECT_EQ(mngr->SetGroupTopmost(11, true), 2);
    std::vector<Orvan::GroupInfo> children = mngr->GetChildrenGroups(10);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].id, 11u);
    EXPECT_EQ(mngr->SetGroupTopmost(11, false), 0);
    EXPECT_EQ(mngr->GetGroupTopmost(11), 0);
    children = mngr->GetChildrenGroups(10);
    EXPECT_EQ(children[0].id, 13u);
}

TEST_F(OrganizationMngrQueriesTest, membersOfGroupsAndOrganisations)
{
    EXPECT_EQ(Uids(mngr->GetMembers(11)), (std::set<unsigned>{200, 300}));
    std::vector<Orvan::MemberNameUid> list;
    mngr->GetGrpMembers(12, list);
    EXPECT_EQ(Uids(list), std::set<unsigned>{200});
    std::map<unsigned, std::string> members;
    mngr->GetOrgMembers(1, members);
    // The size is checked before the lookups below, because operator[] would add a missing uid
    // with an empty name.
    EXPECT_EQ(members.size(), 4u);
    EXPECT_EQ(members[200], "Bob");
    EXPECT_EQ(members[300], "Carol");
    const std::vector<unsigned> all = mngr->GetAllMembersOfGroup(11);
    EXPECT_EQ(std::set<unsigned>(all.begin(), all.end()), (std::set<unsigned>{200, 300}));
    EXPECT_EQ(mngr->GetMemberId(12, 200), 2u);
    // Bob is not in Beta's root group 20, and 0 stands for no member found.
    EXPECT_EQ(mngr->GetMemberId(20, 200), 0u);
    Orvan::MemberNameUid entry;
    ASSERT_TRUE(mngr->GetMemberNameUid(2, 12, entry));
    EXPECT_EQ(entry.uid, 200u);
    EXPECT_FALSE(mngr->GetMemberNameUid(4, 12, entry));
}

struct CountCase {
    const char* name;
    unsigned grpid;
    bool distinct;
    int org;
    int grp;
};

// Without this, GoogleTest would print a failing case as raw bytes.
void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

class OrganizationMngrCountTest : public OrganizationMngrQueriesTest,
                                  public ::testing::WithParamInterface<CountCase> {};

// The first count covers the whole organisation that the group belongs to, the second the group
// and those below it. For 11, distinct counting gives 4 and 2; counting entries adds Bob's second
// place in Field and gives 5 and 3.
TEST_P(OrganizationMngrCountTest, countsMembersOfTheOrganisationAndTheSubtree)
{
    EXPECT_EQ(mngr->GetOrgCount(GetParam().grpid, GetParam().distinct), GetParam().org);
    EXPECT_EQ(mngr->GetGrpCount(GetParam().grpid, GetParam().distinct), GetParam().grp);
}

// Bob belongs to Sales and to Field below it.
INSTANTIATE_TEST_SUITE_P(Counts, OrganizationMngrCountTest,
                         ::testing::Values(CountCase{"salesDistinct", 11, true, 4, 2},
                                           CountCase{"salesEntries", 11, false, 5, 3},
                                           CountCase{"rootDistinct", 10, true, 4, 4},
                                           CountCase{"otherOrganisation", 20, true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrganizationMngrQueriesTest, memberRecordsCarryTheirGroups)
{
    Orvan::MemberInfo info;
    ASSERT_TRUE(mngr->GetMemberInfo(2, info));
    EXPECT_EQ(info.orgid, 1u);
    EXPECT_EQ(info.uid, 200u);
    EXPECT_EQ(info.name, "Bob");
    EXPECT_EQ(std::set<unsigned>(info.grpids.begin(), info.grpids.end()), (std::set<unsigned>{11, 12}));
    EXPECT_FALSE(mngr->GetMemberInfo(999, info));

    // Bob's two groups still make one member record, with both ids in grpids.
    const std::vector<Orvan::MemberInfo> mine = mngr->GetMembersOfUser(200);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(std::set<unsigned>(mine[0].grpids.begin(), mine[0].grpids.end()), (std::set<unsigned>{11, 12}));
    const std::vector<unsigned> groups = mngr->GetMemberInGroups(1, 2);
    EXPECT_EQ(std::set<unsigned>(groups.begin(), groups.end()), (std::set<unsigned>{11, 12}));
}

TEST_F(OrganizationMngrQueriesTest, adminsAndVisibility)
{
    EXPECT_EQ(mngr->GetOrgAdmins(10), std::vector<unsigned>{kMe});
    EXPECT_TRUE(mngr->IsOrgAdmin(kMe, 10));
    EXPECT_FALSE(mngr->IsOrgAdmin(200, 10));
    // Administrator rights stay within one organisation: those of kMe in Acme give nothing in
    // Beta.
    EXPECT_FALSE(mngr->IsOrgAdmin(kMe, 20));
    EXPECT_FALSE(mngr->IsLimitViewMember(10));
    EXPECT_TRUE(mngr->IsUserInLocalOrgs(500));
    EXPECT_FALSE(mngr->IsUserInLocalOrgs(999));
}

TEST_F(OrganizationMngrQueriesTest, searchesEveryOrganisation)
{
    EXPECT_EQ(GroupIds(mngr->SearchForGroups("Field")), std::set<unsigned>{12});
    const std::vector<Orvan::MemberNameUid> found = mngr->SearchForMembers("Eve");
    EXPECT_EQ(Uids(found), std::set<unsigned>{500});
}

struct JoinedCase {
    uint64_t mid;
    bool joined;
};

void PrintTo(const JoinedCase& c, std::ostream* os)
{
    *os << std::hex << "0x" << c.mid;
}

class OrganizationMngrJoinedTest : public ::testing::TestWithParam<JoinedCase> {};

// Only the low 32 bits decide: 0x100000000 has a zero low half and is not joined, 0x100000005 has
// 5 there and is.
TEST_P(OrganizationMngrJoinedTest, joinedMembersHaveTheLowHalfSet)
{
    EXPECT_EQ(OrganizationMngr::IsMemberJoined(GetParam().mid), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Ids, OrganizationMngrJoinedTest,
                         ::testing::Values(JoinedCase{0x100000000ull, false}, JoinedCase{0, false},
                                           JoinedCase{5, true}, JoinedCase{0x100000005ull, true},
                                           JoinedCase{0xFFFFFFFFull, true}));

} // namespace

} // namespace
} // namespace organization_mngr_queries_test
