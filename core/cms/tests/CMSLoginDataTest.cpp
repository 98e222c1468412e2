/*
 * Feeds hand-written JSON replies to CMSLoginData::Parse and checks which fields end up filled,
 * then looks at what ToJson sends. Each test starts from loginFor, because userinfo.mobile is
 * expected to come from the request and not from the reply. The replies lead to three outcomes: an
 * accepted login, an accepted refusal whose passport is ignored, and a rejection because of the
 * passport, where the orgs must still be there.
 */
#include "core/cms/CMSLoginData.h"
#include "core/cms/tests/CMSTestUtil.h"

namespace cms_login_data_test {
namespace {

using cmstest::parseJson;

namespace {

// The gaps are deliberate: group 11 has no version, one org has no grpid, one entry is the bare
// number 5, and the "nop" allocation has no port. Version 6000000000 is above the 32-bit limit of
// 4294967295, so a truncated read would show.
const char kFullReply[] = R"({"rawdata":{
  "result":{"code":0,"msg":""},
  "orgs":[{"grpid":10,"version":6000000000},{"grpid":11},{"version":3},5,{"grpid":12,"version":2}],
  "passport":{"uid":77,"token":"tok","expires":1900000000000},
  "userinfo":{"uid":77,"realname":"Li","sex":2,"telphone":"t","email":"e","birthday":"b","fav":"f","remark":"r"},
  "provisioninfo":{"allocations":[
    {"expiration":1,"host":"im.example","port":5222,"protocal":"xmpp","resource_type":"im",
     "attributes":[{"name":"domain","value":"d"}]},
    {"expiration":1,"host":"nop","protocal":"x","resource_type":"file"},
    {"expiration":1,"host":"fs.example","port":443,"protocal":"https","resource_type":"file"}]}}})";

CMSLoginData loginFor(const std::string& mobile)
{
    CMSLoginData data;
    data.mobile = mobile;
    return data;
}

} // namespace

TEST(CMSLoginDataTest, readsOrgsPassportProfileAndAllocations)
{
    CMSLoginData data = loginFor("13800000000");
    ASSERT_TRUE(data.Parse(kFullReply));
    // Of the five entries only 10 and 12 carry both numbers; the others are skipped without
    // failing the reply.
    EXPECT_EQ(data.orgs, (std::map<uint32_t, uint64_t>{{10, 6000000000ULL}, {12, 2}}));
    EXPECT_EQ(data.passport.uid, 77u);
    EXPECT_EQ(data.passport.token, "tok");
    EXPECT_EQ(data.passport.expires, 1900000000000ULL);
    EXPECT_EQ(data.userinfo.realname, "Li");
    EXPECT_EQ(data.userinfo.remark, "r");
    EXPECT_EQ(data.userinfo.mobile, "13800000000");
    // Three allocations are sent and the one without a port is dropped, so index 1 is the third
    // entry.
    ASSERT_EQ(data.allocations.size(), 2u);
    EXPECT_EQ(data.allocations[0].host, "im.example");
    EXPECT_EQ(data.allocations[0].attributes.at("domain"), "d");
    EXPECT_EQ(data.allocations[1].host, "fs.example");
    EXPECT_EQ(data.allocations[1].port, 443);
}

TEST(CMSLoginDataTest, refusalIsAcceptedWithoutReadingPassport)
{
    CMSLoginData data = loginFor("1");
    // The reply holds a complete passport on purpose: uid 0 below then proves that a nonzero code
    // stops the reading before it.
    ASSERT_TRUE(data.Parse(R"({"rawdata":{"result":{"code":-22004,"msg":"wrong password"},
                                "passport":{"uid":5,"token":"x","expires":1}}})"));
    EXPECT_EQ(data.result_code, -22004);
    EXPECT_EQ(data.result_msg, "wrong password");
    EXPECT_EQ(data.passport.uid, 0u);
    // On a refusal the request's mobile is not carried over to the profile either.
    EXPECT_EQ(data.userinfo.mobile, "");
}

TEST(CMSLoginDataTest, passportWithoutProfileIsAccepted)
{
    CMSLoginData data = loginFor("139");
    ASSERT_TRUE(data.Parse(R"({"rawdata":{"passport":{"uid":5,"token":"x","expires":1}}})"));
    EXPECT_EQ(data.userinfo.uid, 0u);
    EXPECT_EQ(data.userinfo.realname, "");
    EXPECT_EQ(data.userinfo.mobile, "139");
    EXPECT_TRUE(data.allocations.empty());
}

TEST(CMSLoginDataTest, incompleteProfileKeepsFieldsBeforeTheGap)
{
    CMSLoginData data = loginFor("139");
    // The gap is "sex", sent as text instead of a number. The realname before it is kept, the
    // email after it stays empty, and the reply as a whole is still accepted.
    ASSERT_TRUE(data.Parse(R"({"rawdata":{"passport":{"uid":5,"token":"x","expires":1},
                                "userinfo":{"uid":5,"realname":"Li","sex":"2","email":"e"}}})"));
    EXPECT_EQ(data.userinfo.realname, "Li");
    EXPECT_EQ(data.userinfo.email, "");
}

struct BadPassportCase {
    const char* name;
    const char* reply;
};

class CMSLoginDataPassportTest : public ::testing::TestWithParam<BadPassportCase> {};

TEST_P(CMSLoginDataPassportTest, rejectsReplyButKeepsOrgs)
{
    CMSLoginData data = loginFor("1");
    EXPECT_FALSE(data.Parse(GetParam().reply));
    // Each reply lists group 3, so finding it shows that the orgs were stored although Parse
    // returned false.
    EXPECT_EQ(data.orgs.count(3), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Passports, CMSLoginDataPassportTest,
    ::testing::Values(BadPassportCase{"missing", R"({"rawdata":{"orgs":[{"grpid":3,"version":1}]}})"},
                      BadPassportCase{"noToken", R"({"rawdata":{"orgs":[{"grpid":3,"version":1}],
                                                     "passport":{"uid":5,"expires":1}}})"},
                      BadPassportCase{"expiresText", R"({"rawdata":{"orgs":[{"grpid":3,"version":1}],
                                                     "passport":{"uid":5,"token":"t","expires":"1"}}})"},
                      BadPassportCase{"notObject", R"({"rawdata":{"orgs":[{"grpid":3,"version":1}],
                                                     "passport":"uid=5"}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CMSLoginDataTest, bothPasswordAndCodeSendsOnlyPassword)
{
    CMSLoginData data = loginFor("1");
    data.passwd = "d";
    data.validcode = "c";
    const Json::Value raw = parseJson(data.ToJson())["rawdata"];
    EXPECT_EQ(raw["passwd"].asString(), "d");
    // With both set, the password wins and the code is left out entirely, not sent empty.
    EXPECT_FALSE(raw.isMember("validcode"));
    EXPECT_FALSE(raw.isMember("passport"));
}

} // namespace
} // namespace cms_login_data_test
