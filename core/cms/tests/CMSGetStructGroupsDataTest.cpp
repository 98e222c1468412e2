/*
 * Feeds replies to CMSGetStructGroupsData::Parse and checks what it accepts, which organisations
 * and group ids it keeps, and which people it hands out. Small builders assemble a valid
 * organisation that the tests then alter. Parse fills organizations and grpids, while members and
 * invites come afterwards through ForEachMember and ForEachInvite, which apply the view limits for
 * the user in passport.uid. That uid is therefore set before parsing, and the reply text is kept
 * in a local until the last list has been read.
 */
#include "core/cms/CMSGetStructGroupsData.h"

#include "core/base/JsonText.h"
#include "core/cms/tests/CMSTestUtil.h"

namespace cms_get_struct_groups_data_test {
namespace {

using cmstest::parseJson;

namespace {

// Builds an element with every field the member parser is given here; custom_data is itself JSON
// carried as text. Callers pass a uid and mid that differ, such as 3 and 13, so a mix-up of the
// two shows in the uid lists.
Json::Value member(uint32_t uid, uint32_t mid)
{
    Json::Value m = parseJson(R"({"mobile":"m","name":"n","sex":1,"telphone":"t","email":"e","position":"p",
        "custom_data":"{\"CustomList\":[]}","orgid":2,"location":0,"open_mobile":1,"udata_realname":"u",
        "udata_sex":1})");
    m["uid"] = uid;
    m["mid"] = mid;
    return m;
}

Json::Value invite()
{
    return parseJson(R"({"inviteid":1,"orgid":2,"grpid":100,"fromuid":1,"touid":99,"mobile":"m","name":"i",
        "context":"{}"})");
}

// One organisation: root group 100 with members 1 (admin), 2 and 3, a pending invite,
// and a child group 101 with member 3.
Json::Value organisation(int limit_view_member)
{
    Json::Value child = parseJson(R"({"grpid":101,"pid":100,"version":2,"name":"Dev","location":1})");
    child["member"].append(member(3, 13));
    Json::Value root = parseJson(R"({"grpid":100,"pid":0,"version":1,"name":"Acme","location":0})");
    root["member"].append(member(1, 11));
    root["member"].append(member(2, 12));
    root["member"].append(member(3, 13));
    // This element does not parse as a member. It is skipped when the list is walked, yet it still
    // counts in MostPeople, which is an upper bound.
    root["member"].append(parseJson(R"({"mid":"bad"})"));
    root["invited"].append(invite());
    root["invited"].append(parseJson(R"({"inviteid":2})"));
    root["children"].append(child);
    // The version is above 4294967295, so it survives only if it is read as a 64-bit number.
    Json::Value org =
        parseJson(R"({"grpid":100,"orgid":2,"version":8000000000,"creator_mid":11,"creator_uid":1,
        "name":"Acme","invite_flag":1,"open_mobile":0,"type":1})");
    org["limit_view_member"] = limit_view_member;
    // Admins are listed by uid, so this is member 1 and not its mid 11.
    org["admins"].append(1);
    org["groups"] = root;
    return org;
}

std::string reply(const Json::Value& orgs)
{
    Json::Value root;
    root["rawdata"]["orgs"] = orgs;
    return root.toStyledString();
}

// The user ids of the group's members as the store receives them.
std::vector<uint32_t> uids(const CMSGetStructGroupsData& data, const CMSData::org_t& org,
                           const CMSData::group_t& group)
{
    std::vector<uint32_t> list;
    // The group does not offer its members as a ready list; they are delivered one at a time to
    // the callback, already filtered for the requesting user.
    data.ForEachMember(org, group, [&](const CMSData::member_t& m) { list.push_back(m.uid); });
    return list;
}

std::vector<CMSData::invite_t> invites(const CMSGetStructGroupsData& data, const CMSData::org_t& org,
                                       const CMSData::group_t& group)
{
    std::vector<CMSData::invite_t> list;
    data.ForEachInvite(org, group, [&](const CMSData::invite_t& i) { list.push_back(i); });
    return list;
}

// Sets whose view the parsed data represents: the same reply yields different member lists for
// different uids when limit_view_member is 1.
CMSGetStructGroupsData requestBy(uint32_t uid)
{
    CMSGetStructGroupsData data;
    data.passport.uid = uid;
    return data;
}

} // namespace

TEST(CMSGetStructGroupsDataTest, readsWholeOrganisation)
{
    Json::Value orgs(Json::arrayValue);
    orgs.append(organisation(0));
    CMSGetStructGroupsData data = requestBy(2);
    const std::string text = reply(orgs);
    ASSERT_TRUE(data.Parse(text.c_str()));
    ASSERT_EQ(data.organizations.size(), 1u);
    const CMSData::org_t& org = data.organizations[0];
    EXPECT_EQ(org.orgid, 2u);
    EXPECT_EQ(org.version, 8000000000ULL);
    EXPECT_EQ(org.admins, std::vector<uint32_t>{1});
    EXPECT_EQ(org.group.grpid, 100u);
    EXPECT_EQ(uids(data, org, org.group), (std::vector<uint32_t>{1, 2, 3}));
    const std::vector<CMSData::invite_t> invited = invites(data, org, org.group);
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(invited[0].touid, 99u);
    ASSERT_EQ(org.group.children.size(), 1u);
    EXPECT_EQ(org.group.children[0].name, "Dev");
    EXPECT_EQ(uids(data, org, org.group.children[0]), std::vector<uint32_t>{3});
    // Four member elements and two invited ones at most, the child's one member.
    EXPECT_EQ(data.MostPeople(org.group), 6u);
    EXPECT_EQ(data.MostPeople(org.group.children[0]), 1u);
    // Only the organisation's own grpid is recorded here, not that of child group 101.
    EXPECT_EQ(data.grpids, std::set<uint32_t>{100});
    EXPECT_FALSE(data.IsAdminOf(org));
}

// One requesting user and what that user may see of the organisation: the uids in the root group,
// those in child group 101, and how many invites are handed out.
struct ViewCase {
    const char* name;
    uint32_t user;
    std::vector<uint32_t> root_members;
    std::vector<uint32_t> child_members;
    size_t invites;
};

class CMSGetStructGroupsDataViewTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(CMSGetStructGroupsDataViewTest, limitedViewShowsAdminsAndSelf)
{
    const ViewCase& c = GetParam();
    Json::Value orgs(Json::arrayValue);
    orgs.append(organisation(1));
    CMSGetStructGroupsData data = requestBy(c.user);
    const std::string text = reply(orgs);
    ASSERT_TRUE(data.Parse(text.c_str()));
    const CMSData::org_t& org = data.organizations.at(0);
    EXPECT_EQ(uids(data, org, org.group), c.root_members);
    EXPECT_EQ(uids(data, org, org.group.children.at(0)), c.child_members);
    EXPECT_EQ(invites(data, org, org.group).size(), c.invites);
}

// With admin 1 and members 1, 2 and 3, user 2 gets the admin and itself, so 3 is hidden and the
// child group, which holds only 3, comes out empty. User 50 belongs to no group and gets just the
// admin. The admin sees everybody and is the only one of the three to receive the invite.
INSTANTIATE_TEST_SUITE_P(Views, CMSGetStructGroupsDataViewTest,
                         ::testing::Values(ViewCase{"plainMember", 2, {1, 2}, {}, 0},
                                           ViewCase{"outsider", 50, {1}, {}, 0},
                                           ViewCase{"admin", 1, {1, 2, 3}, {3}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CMSGetStructGroupsDataTest, unchangedOrganisationOnlyAddsGroupId)
{
    // The short first element carries no name or groups and is accepted, leaving only its id 5 in
    // grpids. The null element is passed over without failing the reply. Compare the noGroups case
    // below, where an element that keeps its other fields but lacks groups is refused.
    Json::Value orgs = parseJson(R"([{"grpid":5,"orgid":2,"version":9}, null])");
    orgs.append(organisation(0));
    CMSGetStructGroupsData data = requestBy(1);
    const std::string text = reply(orgs);
    ASSERT_TRUE(data.Parse(text.c_str()));
    EXPECT_EQ(data.grpids, (std::set<uint32_t>{5, 100}));
    ASSERT_EQ(data.organizations.size(), 1u);
    EXPECT_EQ(data.organizations[0].grpid, 100u);
}

struct BrokenCase {
    const char* name;
    // Damages one thing in an otherwise valid organisation, so a refusal can be traced to that
    // change.
    std::function<void(Json::Value& org)> breakIt;
};

class CMSGetStructGroupsDataBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CMSGetStructGroupsDataBrokenTest, rejectsWholeReplyKeepingEarlierOrganisations)
{
    Json::Value good = organisation(0);
    // The good organisation gets its own id, 200, and comes first, so the checks can tell that it
    // was stored before the broken one made Parse return false. A caller must not take false to
    // mean that organizations is empty.
    good["grpid"] = 200;
    good["groups"]["grpid"] = 200;
    Json::Value bad = organisation(0);
    GetParam().breakIt(bad);
    Json::Value orgs(Json::arrayValue);
    orgs.append(good);
    orgs.append(bad);
    CMSGetStructGroupsData data = requestBy(1);
    const std::string text = reply(orgs);
    EXPECT_FALSE(data.Parse(text.c_str()));
    ASSERT_EQ(data.organizations.size(), 1u);
    EXPECT_EQ(data.organizations[0].grpid, 200u);
    // Only id 200 is asserted, because whether the broken element adds an id depends on the case:
    // noGrpid, for one, has none to add.
    EXPECT_EQ(data.grpids.count(200), 1u);
}

// Faults in the organisation or in a nested group refuse the whole reply, even one missing
// location in a child. This is stricter than for member elements, where a bad one is merely
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Broken, CMSGetStructGroupsDataBrokenTest,
    ::testing::Values(BrokenCase{"adminText", [](Json::Value& o) { o["admins"].append("2"); }},
                      BrokenCase{"childWithoutLocation",
                                 [](Json::Value& o) { o["groups"]["children"][0].removeMember("location"); }},
                      BrokenCase{"noGroups", [](Json::Value& o) { o.removeMember("groups"); }},
                      BrokenCase{"nameNumber", [](Json::Value& o) { o["name"] = 3; }},
                      BrokenCase{"noGrpid", [](Json::Value& o) { o.removeMember("grpid"); }},
                      BrokenCase{"noLimitView", [](Json::Value& o) { o.removeMember("limit_view_member"); }},
                      BrokenCase{"notObject", [](Json::Value& o) { o = 5; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CMSGetStructGroupsDataTest, brokenElementStillRecordsItsGroupId)
{
    // The orgid is text and makes the element unusable, but grpid 7 is noted before that is found
    // out.
    Json::Value orgs = parseJson(R"([{"grpid":7,"orgid":"x","version":1}])");
    CMSGetStructGroupsData data = requestBy(1);
    const std::string text = reply(orgs);
    EXPECT_FALSE(data.Parse(text.c_str()));
    EXPECT_EQ(data.grpids, std::set<uint32_t>{7});
}

TEST(CMSGetStructGroupsDataTest, orgsMustBeAnArrayAndListStartsEmpty)
{
    CMSGetStructGroupsData data = requestBy(1);
    // Two leftover entries make it visible that Parse clears the list even when it then fails.
    data.organizations.resize(2);
    EXPECT_FALSE(data.Parse(R"({"rawdata":{"orgs":{}}})"));
    EXPECT_TRUE(data.organizations.empty());
    EXPECT_FALSE(data.Parse(R"({"rawdata":{}})"));
    EXPECT_TRUE(data.Parse(R"({"rawdata":{"orgs":[]}})"));
    // A reply without orgs passes if it carries a result, whose code is then kept in result_code;
    // the bare rawdata above has neither and is refused.
    EXPECT_TRUE(data.Parse(R"({"rawdata":{"result":{"code":-5,"msg":"passport"}}})"));
    EXPECT_EQ(data.result_code, -5);
}

// The member lists are left in the reply text and read element by element as
// they are stored: the reply must be taken or refused, and its members read,
// exactly as reading the whole text at once does.
struct ListCase {
    const char* name;
    std::string members; // the root group's "member" entry, key included
};

class CMSGetStructGroupsDataListTest : public ::testing::TestWithParam<ListCase> {};

// Produces text for splicing into hand-written replies. The cases need raw text because a
// Json::Value cannot hold a repeated key, a comment or a missing bracket.
std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, value);
}

TEST_P(CMSGetStructGroupsDataListTest, readsTheListsAsTheWholeTextReads)
{
    // The tail closes, in order, the root group, the organisation, the orgs array, rawdata and the
    // reply, so members must bring its own key and brackets.
    const std::string text =
        R"({"rawdata":{"orgs":[{"grpid":100,"orgid":2,"version":1,"creator_mid":11,)"
        R"("creator_uid":1,"name":"Acme","invite_flag":1,"open_mobile":0,"type":1,)"
        R"("limit_view_member":0,"groups":{"grpid":100,"pid":0,"version":1,"name":"Acme",)"
        R"("location":0,)" +
        GetParam().members + "}}]}}";
    // What the whole text read at once by the replies' reader gives.
    Json::Value whole;
    // The expected result is computed and not written down per case: JsonText::Parse decides
    // whether the text is valid at all, and CMSData::ParseMember which elements count.
    const bool wholeParses = JsonText::Parse(text, whole);
    std::vector<uint32_t> expected;
    if (wholeParses) {
        const Json::Value& list = whole["rawdata"]["orgs"][0]["groups"]["member"];
        // The conditional yields a temporary copy, which the range-based for keeps alive during
        // the loop. A value that is not a list becomes an empty array and gives no expected
        // members.
        for (const Json::Value& item : list.isArray() ? list : Json::Value(Json::arrayValue)) {
            CMSData::member_t member;
            if (CMSData::ParseMember(item, member))
                expected.push_back(member.uid);
        }
    }
    CMSGetStructGroupsData data = requestBy(1);
    ASSERT_EQ(data.Parse(text.c_str()), wholeParses) << text;
    if (!wholeParses)
        return;
    const CMSData::org_t& org = data.organizations.at(0);
    EXPECT_EQ(uids(data, org, org.group), expected) << text;
    // Guards against a case passing because both readings found nothing. A case whose text
    // mentions uid must find someone unless its name contains "none", so that word in a case name
    // has an effect.
    EXPECT_FALSE(expected.empty() && GetParam().members.find("uid") != std::string::npos &&
                 std::string(GetParam().name).find("none") == std::string::npos)
        << "the case meant to find members found none";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CMSGetStructGroupsDataListTest,
    ::testing::Values(
        ListCase{"two", "\"member\":[" + compact(member(5, 15)) + "," + compact(member(6, 16)) + "]"},
        ListCase{"invalidElementsSkipped", "\"member\":[" + compact(member(5, 15)) +
                                               ",5,{\"mid\":\"bad\"},null," + compact(member(6, 16)) + "]"},
        ListCase{"trailingCommaAndComments", "\"member\" : /*a*/ [ " + compact(member(5, 15)) + " /*b*/ , " +
                                                 compact(member(6, 16)) + ", ]"},
        ListCase{"escapedKey", "\"mem\\u0062er\":[" + compact(member(5, 15)) + "]"},
        ListCase{"lastOfTwoKeys",
                 "\"member\":[" + compact(member(5, 15)) + "],\"member\":[" + compact(member(6, 16)) + "]"},
        ListCase{"noneWhenNotAList", "\"member\":{\"uid\":5}"},
        ListCase{"doubleComma",
                 "\"member\":[" + compact(member(5, 15)) + ",," + compact(member(6, 16)) + "]"},
        ListCase{"badEscapeInElement", "\"member\":[{\"mid\":1,\"uid\":2,\"name\":\"\\ud800\"}]"},
        ListCase{"unclosedElement", "\"member\":[{\"mid\":1,\"uid\":2"},
        ListCase{"nestedTooDeep", "\"member\":[" + std::string(1000, '[') + std::string(1000, ']') + "]"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cms_get_struct_groups_data_test
