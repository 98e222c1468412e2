/*
 * Checks how CMSInvite2GroupV2 reads an invitation notice: which parts of rawdata must be present,
 * which may be missing or malformed, and which broken envelopes are refused. The tests start from
 * one complete notice, change a single entry where needed, and pass the result to Parse as text.
 */
#include "core/cms/CMSInvite2GroupV2.h"
#include "core/cms/tests/CMSTestUtil.h"

namespace cms_invite2_group_v2_test {
namespace {

using cmstest::parseJson;

namespace {

Json::Value fullNotice()
{
    // The group and the context have different locations, 3 and 4, so a value taken from the wrong
    // part is noticed. The context is a JSON document inside a string and has to be parsed a
    // second time.
    return parseJson(R"({"type":15000,"subtype":106,"rawdata":{
      "orginfo":{"grpid":1,"orgid":2,"creator_mid":3,"creator_uid":4,"name":"Acme","invite_flag":1,
                 "open_mobile":"x","type":2,"limit_view_member":1},
      "grpinfo":{"grpid":5,"pid":1,"version":9000000000,"name":"Dev","location":3},
      "from":{"uid":10,"realname":"A","sex":1,"telphone":"","email":"","birthday":"","fav":"","remark":""},
      "to":{"uid":11,"realname":"B","sex":2,"telphone":"","email":"","birthday":"","fav":"","remark":"rb"},
      "name":"Bee",
      "context":"{\"location\":4,\"telphone\":\"t\",\"email\":\"e\",\"position\":\"p\",\"open_mobile\":1}"}})");
}

bool parse(CMSInvite2GroupV2& notice, const Json::Value& root)
{
    // The serialised text lives only until Parse returns, so what the tests read afterwards must
    // be held by the notice itself.
    return notice.Parse(root.toStyledString().c_str());
}

} // namespace

TEST(CMSInvite2GroupV2Test, readsCompleteNotice)
{
    CMSInvite2GroupV2 notice;
    // The subtype is already set on a new object, before anything is parsed.
    EXPECT_EQ(notice.subtype, 106);
    ASSERT_TRUE(parse(notice, fullNotice()));
    EXPECT_EQ(notice.orginfo.name, "Acme");
    EXPECT_EQ(notice.orginfo.creator_uid, 4u);
    // The notice carries the text "x" here, which reads as 0 and does not make the notice
    // unusable.
    EXPECT_EQ(notice.orginfo.open_mobile, 0);
    EXPECT_EQ(notice.orginfo.limit_view_member, 1);
    EXPECT_EQ(notice.grpinfo.version, 9000000000ULL);
    EXPECT_EQ(notice.grpinfo.location, 3);
    EXPECT_EQ(notice.from.uid, 10u);
    EXPECT_EQ(notice.to.remark, "rb");
    EXPECT_EQ(notice.name, "Bee");
    EXPECT_EQ(notice.context.position, "p");
    EXPECT_EQ(notice.context.location, 4);
}

struct ChangeCase {
    const char* name;
    const char* key;
    const char* value; // null removes the key
    bool usable;
};

class CMSInvite2GroupV2ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CMSInvite2GroupV2ChangeTest, appliesRules)
{
    Json::Value root = fullNotice();
    // A reference into root, so the edits below change the text that is parsed at the end.
    Json::Value& raw = root["rawdata"];
    const ChangeCase& c = GetParam();
    // The key is otherwise taken as a direct member of rawdata, so a field inside "from" needs its
    // own branch.
    if (std::string(c.key) == "from.remark")
        raw["from"].removeMember("remark");
    else if (c.value)
        raw[c.key] = parseJson(c.value);
    else
        raw.removeMember(c.key);
    CMSInvite2GroupV2 notice;
    EXPECT_EQ(parse(notice, root), c.usable);
}

// Both users and the name are required, and a user lacking a single field such as remark is enough
// to refuse the notice. The organisation, the group and the context may be absent or of the wrong
// type. A notice with an error code in result still counts as parsed.
INSTANTIATE_TEST_SUITE_P(Changes, CMSInvite2GroupV2ChangeTest,
                         ::testing::Values(ChangeCase{"fromWithoutRemark", "from.remark", nullptr, false},
                                           ChangeCase{"noTo", "to", nullptr, false},
                                           ChangeCase{"toNotObject", "to", "\"x\"", false},
                                           ChangeCase{"noName", "name", nullptr, false},
                                           ChangeCase{"nameNumber", "name", "5", false},
                                           ChangeCase{"noOrginfo", "orginfo", nullptr, true},
                                           ChangeCase{"grpinfoText", "grpinfo", "\"g\"", true},
                                           ChangeCase{"contextNotJson", "context", "\"{oops\"", true},
                                           ChangeCase{"contextObject", "context", "{}", true},
                                           ChangeCase{"refused", "result", R"({"code":-22012})", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CMSInvite2GroupV2Test, rejectsMalformedEnvelopeWithoutThrowing)
{
    CMSInvite2GroupV2 notice;
    EXPECT_FALSE(notice.Parse(nullptr));
    EXPECT_FALSE(notice.Parse(R"({"type":15000})"));
    // JsonCpp throws when a member is looked up by name in a text value, so this input has to end
    // in false and not in an exception.
    EXPECT_FALSE(notice.Parse(R"({"rawdata":"x"})"));
    EXPECT_EQ(notice.ToJson(), "");
}

} // namespace
} // namespace cms_invite2_group_v2_test
