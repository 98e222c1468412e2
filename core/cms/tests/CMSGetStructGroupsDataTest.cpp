#include "core/cms/CMSGetStructGroupsData.h"
#include "core/cms/tests/CMSTestUtil.h"

namespace cms_get_struct_groups_data_test {
namespace {

using cmstest::parseJson;

namespace {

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
    root["member"].append(parseJson(R"({"mid":"bad"})"));
    root["invited"].append(invite());
    root["invited"].append(parseJson(R"({"inviteid":2})"));
    root["children"].append(child);
    Json::Value org =
        parseJson(R"({"grpid":100,"orgid":2,"version":8000000000,"creator_mid":11,"creator_uid":1,
        "name":"Acme","invite_flag":1,"open_mobile":0,"type":1})");
    org["limit_view_member"] = limit_view_member;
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

std::vector<uint32_t> uids(const std::vector<CMSData::member_t>& members)
{
    std::vector<uint32_t> list;
    for (const auto& m : members)
        list.push_back(m.uid);
    return list;
}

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
    ASSERT_TRUE(data.Parse(reply(orgs).c_str()));
    ASSERT_EQ(data.organizations.size(), 1u);
    const CMSData::org_t& org = data.organizations[0];
    EXPECT_EQ(org.orgid, 2u);
    EXPECT_EQ(org.version, 8000000000ULL);
    EXPECT_EQ(org.admins, std::vector<uint32_t>{1});
    EXPECT_EQ(org.group.grpid, 100u);
    EXPECT_EQ(uids(org.group.members), (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_EQ(org.group.invited.size(), 1u);
    EXPECT_EQ(org.group.invited[0].touid, 99u);
    ASSERT_EQ(org.group.children.size(), 1u);
    EXPECT_EQ(org.group.children[0].name, "Dev");
    EXPECT_EQ(uids(org.group.children[0].members), std::vector<uint32_t>{3});
    EXPECT_EQ(data.grpids, std::set<uint32_t>{100});
    EXPECT_FALSE(data.IsAdminOf(org));
}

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
    ASSERT_TRUE(data.Parse(reply(orgs).c_str()));
    const CMSData::group_t& root = data.organizations.at(0).group;
    EXPECT_EQ(uids(root.members), c.root_members);
    EXPECT_EQ(uids(root.children.at(0).members), c.child_members);
    EXPECT_EQ(root.invited.size(), c.invites);
}

INSTANTIATE_TEST_SUITE_P(Views, CMSGetStructGroupsDataViewTest,
                         ::testing::Values(ViewCase{"plainMember", 2, {1, 2}, {}, 0},
                                           ViewCase{"outsider", 50, {1}, {}, 0},
                                           ViewCase{"admin", 1, {1, 2, 3}, {3}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CMSGetStructGroupsDataTest, unchangedOrganisationOnlyAddsGroupId)
{
    Json::Value orgs = parseJson(R"([{"grpid":5,"orgid":2,"version":9}, null])");
    orgs.append(organisation(0));
    CMSGetStructGroupsData data = requestBy(1);
    ASSERT_TRUE(data.Parse(reply(orgs).c_str()));
    EXPECT_EQ(data.grpids, (std::set<uint32_t>{5, 100}));
    ASSERT_EQ(data.organizations.size(), 1u);
    EXPECT_EQ(data.organizations[0].grpid, 100u);
}

struct BrokenCase {
    const char* name;
    std::function<void(Json::Value& org)> breakIt;
};

class CMSGetStructGroupsDataBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CMSGetStructGroupsDataBrokenTest, rejectsWholeReplyKeepingEarlierOrganisations)
{
    Json::Value good = organisation(0);
    good["grpid"] = 200;
    good["groups"]["grpid"] = 200;
    Json::Value bad = organisation(0);
    GetParam().breakIt(bad);
    Json::Value orgs(Json::arrayValue);
    orgs.append(good);
    orgs.append(bad);
    CMSGetStructGroupsData data = requestBy(1);
    EXPECT_FALSE(data.Parse(reply(orgs).c_str()));
    ASSERT_EQ(data.organizations.size(), 1u);
    EXPECT_EQ(data.organizations[0].grpid, 200u);
    EXPECT_EQ(data.grpids.count(200), 1u);
}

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
    Json::Value orgs = parseJson(R"([{"grpid":7,"orgid":"x","version":1}])");
    CMSGetStructGroupsData data = requestBy(1);
    EXPECT_FALSE(data.Parse(reply(orgs).c_str()));
    EXPECT_EQ(data.grpids, std::set<uint32_t>{7});
}

TEST(CMSGetStructGroupsDataTest, orgsMustBeAnArrayAndListStartsEmpty)
{
    CMSGetStructGroupsData data = requestBy(1);
    data.organizations.resize(2);
    EXPECT_FALSE(data.Parse(R"({"rawdata":{"orgs":{}}})"));
    EXPECT_TRUE(data.organizations.empty());
    EXPECT_FALSE(data.Parse(R"({"rawdata":{}})"));
    EXPECT_TRUE(data.Parse(R"({"rawdata":{"orgs":[]}})"));
    EXPECT_TRUE(data.Parse(R"({"rawdata":{"result":{"code":-5,"msg":"passport"}}})"));
    EXPECT_EQ(data.result_code, -5);
}

} // namespace
} // namespace cms_get_struct_groups_data_test
