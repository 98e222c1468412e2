/*
 * Checks the JSON text that each CMSData request builds and the fields it reads from a reply,
 * without a network. Two tables drive most of it: a RequestCase creates and fills a request, then
 * compares its ToJson output; a ReplyCase creates a blank request, feeds it a reply and looks at
 * its fields. make and expect bridge the concrete types to the CMSData base that the tables hold.
 * The remaining tests cover replies that every request must reject, and the shared static parsers
 * for passports, members, invites and custom lists. App version and device id are process-wide, so
 * the expected texts depend on them.
 */
#include "core/cms/CMSAppVersionData.h"
#include "core/cms/CMSApplyDynamicAccessData.h"
#include "core/cms/CMSChangeMobileData.h"
#include "core/cms/CMSCheckMobileData.h"
#include "core/cms/CMSConfirmInviteData.h"
#include "core/cms/CMSGetOrgInfoData.h"
#include "core/cms/CMSGetStructGroupsData.h"
#include "core/cms/CMSGetUidByMobileData.h"
#include "core/cms/CMSGetUserInfoData.h"
#include "core/cms/CMSInvite2GroupData.h"
#include "core/cms/CMSLoginData.h"
#include "core/cms/CMSQuitOrgData.h"
#include "core/cms/CMSResetPasswdData.h"
#include "core/cms/CMSSignupData.h"
#include "core/cms/CMSUpdateMemberInfoData.h"
#include "core/cms/CMSUpdateUserInfoData.h"
#include "core/cms/CoreGlobals.h"
#include "core/cms/tests/CMSTestUtil.h"

#include "testing/StdoutCapture.h"

#include <functional>
#include <memory>

namespace cms_data_test {
namespace {

using cmstest::parseJson;

namespace {

// The expiry is above the 32-bit limit of 4294967295 on purpose; cut to 32 bits, it would show up
// as 705032704 in the comparison.
CMSData::passport_t testPassport()
{
    CMSData::passport_t p;
    p.uid = 7;
    p.token = "tk";
    p.expires = 5000000000ULL;
    return p;
}

// Returns a factory instead of an object, so a table entry can be copied and each call yields a
// new request with the same fields set. T has to be named by the caller, because it cannot be
// deduced from a lambda.
template <class T> std::function<std::unique_ptr<CMSData>()> make(std::function<void(T&)> fill)
{
    return [fill] {
        // Built as T so that fill can reach the fields of the concrete type, then handed over as a
        // pointer to the base.
        auto data = std::make_unique<T>();
        fill(*data);
        return std::unique_ptr<CMSData>(std::move(data));
    };
}

// A request text, its envelope checked and the shared parts removed from "rawdata".
struct RequestCase {
    // Becomes the test name's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<std::unique_ptr<CMSData>()> create;
    int type;
    int subtype;
    // Tells whether "rawdata" must hold the caller's passport; presence is checked both ways, so
    // an unexpected passport fails too.
    bool passport;
    // Stands for "deviceinfo" and "appinfo" together, which are expected either both or not at
    // all.
    bool device;
    // JSON text of what must be left in "rawdata" once the shared parts are taken out.
    const char* own_keys;
};

class CMSDataRequestTest : public ::testing::TestWithParam<RequestCase> {
protected:
    // The version is shared by the whole process, so it is set before each case; the expected
    // "appinfo" holds these three numbers.
    void SetUp() override { SetAppVersionGlobals(2, 5, 9); }
};

} // namespace

TEST_P(CMSDataRequestTest, buildsEnvelopeAndOwnKeys)
{
    const RequestCase& c = GetParam();
    const std::unique_ptr<CMSData> data = c.create();
    EXPECT_EQ(data->type, c.type);
    EXPECT_EQ(data->subtype, c.subtype);
    // The type numbers are checked twice, on the object above and in the text below, since other
    // code may read either.
    const std::string text = data->ToJson();
    // Styled: one member per line.
    EXPECT_NE(text.find("\n"), std::string::npos);
    Json::Value root = parseJson(text);
    // Member names come back sorted, and the full list is compared, so an extra key at the top
    // level fails as well as a missing one.
    EXPECT_EQ(root.getMemberNames(), (std::vector<std::string>{"pv", "rawdata", "subtype", "type"}));
    EXPECT_EQ(root["pv"], Json::Value("1.0.0"));
    EXPECT_EQ(root["type"].asInt(), c.type);
    EXPECT_EQ(root["subtype"].asInt(), c.subtype);
    // Works on a copy from which each shared part is removed after its check, leaving just the
    // request's own keys for the last comparison.
    Json::Value raw = root["rawdata"];
    // An assertion that stops the test, because the steps below read or remove the part it checks.
    ASSERT_EQ(raw.isMember("passport"), c.passport);
    if (c.passport) {
        EXPECT_EQ(raw["passport"], parseJson(R"({"uid":7,"token":"tk","expires":5000000000})"));
        raw.removeMember("passport");
    }
    ASSERT_EQ(raw.isMember("deviceinfo"), c.device);
    ASSERT_EQ(raw.isMember("appinfo"), c.device);
    if (c.device) {
        // Built at run time, since the system and device identifiers differ between machines.
        Json::Value device(Json::objectValue);
        device["hardwareindentifier"] = "PC|Windows";
        device["osidentifier"] = GetOSIdentifier();
        device["deviceid"] = GetDeviceId();
        EXPECT_EQ(raw["deviceinfo"], device);
        EXPECT_EQ(raw["appinfo"], parseJson(R"({"version_major":2,"version_minor":5,"version_patch":9,
                                                 "application":"Orvan"})"));
        raw.removeMember("deviceinfo");
        raw.removeMember("appinfo");
    }
    Json::Value expected = parseJson(c.own_keys);
    // A table entry can only name this key; its value depends on the machine and is put in here.
    if (expected.isMember("deviceid"))
        expected["deviceid"] = GetDeviceId();
    // Compares whole objects, so a key that is missing, extra or of another JSON kind fails. The
    // actual text is printed only on failure.
    EXPECT_EQ(raw, expected) << raw.toStyledString();
}

// Each entry lists the fields to set, the two type numbers, the shared parts and the request's own
// keys. Fields left unset show the defaults, such as "codelen" 6, "sync" 0, or an "orgs" array
// holding one empty array when no group is given.
INSTANTIATE_TEST_SUITE_P(
    Requests, CMSDataRequestTest,
    ::testing::Values(
        RequestCase{"checkMobile", make<CMSCheckMobileData>([](auto& d) { d.mobile = "13800000000"; }), 11000,
                    101, false, false, R"({"mobile":"13800000000"})"},
        RequestCase{"applyDynamicAccess", make<CMSApplyDynamicAccessData>([](auto& d) { d.mobile = "138"; }),
                    11000, 102, false, false,
                    R"({"deviceid":"","mobile":"138","country":"cn","type":"SMS","codelen":6})"},
        RequestCase{"signup", make<CMSSignupData>([](auto& d) {
                        // Only the mobile number and code are set; the number also goes out as
                        // "realname".
                        d.mobile = "138";
                        d.validcode = "123456";
                    }),
                    11000, 103, false, true,
                    R"({"deviceid":"","mobile":"138","realname":"138","validcode":"123456","cuntry":"cn",
                        "language":"zh","app_provider":"davarivo"})"},
        RequestCase{"loginByPassword", make<CMSLoginData>([](auto& d) {
                        d.mobile = "138";
                        d.passwd = "digest";
                        // Set to show that the password takes precedence: with both present,
                        // "validcode" is left out of the expected text.
                        d.validcode = "999";
                    }),
                    11000, 201, false, true,
                    R"({"deviceid":"","mobile":"138","passwd":"digest","cuntry":"cn","language":"zh",
                        "app_provider":"davarivo"})"},
        RequestCase{"loginByCode", make<CMSLoginData>([](auto& d) {
                        d.mobile = "138";
                        // Without a password, the code is sent and the "passwd" key is missing
                        // altogether.
                        d.validcode = "999";
                    }),
                    11000, 201, false, true,
                    R"({"deviceid":"","mobile":"138","validcode":"999","cuntry":"cn","language":"zh",
                        "app_provider":"davarivo"})"},
        RequestCase{"resetPasswd", make<CMSResetPasswdData>([](auto& d) {
                        d.passport = testPassport();
                        d.passwd = "newdigest";
                    }),
                    11000, 202, true, false, R"({"passwd":"newdigest"})"},
        RequestCase{"getUserInfo", make<CMSGetUserInfoData>([](auto& d) {
                        d.passport = testPassport();
                        // Differs from the passport's uid 7, so a request that sent the caller's
                        // own id would fail.
                        d.uid = 42;
                    }),
                    11000, 511, true, false, R"({"uid":42})"},
        RequestCase{"updateUserInfo", make<CMSUpdateUserInfoData>([](auto& d) {
                        d.passport = testPassport();
                        // The values are held as text, but "sex" has to leave as the number 2
                        // while the others stay text.
                        d.userinfo = {{"realname", "Li"}, {"sex", "2"}, {"fav", "chess"}};
                    }),
                    11000, 512, true, false, R"({"userinfo":{"realname":"Li","sex":2,"fav":"chess"}})"},
        RequestCase{"updateUserInfoSexNotNumber", make<CMSUpdateUserInfoData>([](auto& d) {
                        d.passport = testPassport();
                        // Text that is no number is sent as 0, not dropped or passed on as text.
                        d.userinfo = {{"sex", "male"}};
                    }),
                    11000, 512, true, false, R"({"userinfo":{"sex":0}})"},
        RequestCase{"getUidByMobile", make<CMSGetUidByMobileData>([](auto& d) {
                        d.passport = testPassport();
                        d.mobile = "139";
                    }),
                    11000, 602, true, false, R"({"mobile":"139"})"},
        RequestCase{"changeMobile", make<CMSChangeMobileData>([](auto& d) {
                        d.passport = testPassport();
                        d.mobile = "137";
                        d.validcode = "4321";
                    }),
                    11000, 605, true, false, R"({"validcode":"4321","mobile":"137"})"},
        RequestCase{"appVersion", make<CMSAppVersionData>([](auto&) {}), 14000, 1, false, true, "{}"},
        RequestCase{"invite2Group", make<CMSInvite2GroupData>([](auto& d) {
                        d.passport = testPassport();
                        d.grpid = 55;
                        d.invitee.uid = 9;
                        d.invitee.mobile = "136";
                        d.invitee.name = "Wang";
                        // Goes out only inside "context", as 3; the "location" beside the uid is
                        // 0. The mail address, telephone, position and open_mobile flag are
                        // likewise found only in "context".
                        d.invitee.location = 3;
                        d.invitee.telphone = "010";
                        d.invitee.email = "w@x";
                        d.invitee.position = "boss";
                        d.invitee.open_mobile = 1;
                    }),
                    11000, 301, true, false,
                    R"({"uid":9,"mobile":"136","name":"Wang","location":0,"grpid":55,"sync":0,
                        "context":{"email":"w@x","telphone":"010","position":"boss","open_mobile":1,"location":3}})"},
        RequestCase{"confirmInvite", make<CMSConfirmInviteData>([](auto& d) {
                        d.passport = testPassport();
                        d.grpid = 55;
                        d.name = "Wang";
                        // Must be sent as a JSON boolean, not as 1.
                        d.agree = true;
                    }),
                    11000, 302, true, false, R"({"grpid":55,"name":"Wang","agree":true})"},
        RequestCase{"getOrgInfo", make<CMSGetOrgInfoData>([](auto& d) {
                        d.passport = testPassport();
                        d.orgid = 3;
                    }),
                    12000, 101, true, false, R"({"orgid":3})"},
        RequestCase{"quitOrg", make<CMSQuitOrgData>([](auto& d) {
                        d.passport = testPassport();
                        // No uid is set here; the 7 in the expected text is taken from the
                        // passport.
                        d.orgid = 3;
                    }),
                    12000, 211, true, false, R"({"orgid":3,"uid":7})"},
        RequestCase{"updateMemberInfo", make<CMSUpdateMemberInfoData>([](auto& d) {
                        d.passport = testPassport();
                        d.orgid = 3;
                        d.uid = 9;
                        // The "uid" entry must not win over the uid field: the text holds the
                        // number 9, not "x". As with the user's own profile, "sex" turns into a
                        // number.
                        d.memberinfo = {{"name", "Zhao"}, {"sex", "2"}, {"uid", "x"}};
                    }),
                    12000, 221, true, false, R"({"orgid":3,"memberinfo":{"uid":9,"name":"Zhao","sex":2}})"},
        RequestCase{"structGroupsNone",
                    make<CMSGetStructGroupsData>([](auto& d) { d.passport = testPassport(); }), 13000, 101,
                    true, false, R"({"orgs":[[]],"part_update":0})"},
        RequestCase{
            "structGroupsTwo", make<CMSGetStructGroupsData>([](auto& d) {
                d.passport = testPassport();
                // Given as 20 then 10, but sent in ascending id order. The version 6000000000
                // needs more than 32 bits and must arrive uncut.
                d.orgs = {{20, 6000000000ULL}, {10, 1}};
                d.part_update = 1;
            }),
            13000, 101, true, false,
            R"({"orgs":[{"grpid":10,"version":1},{"grpid":20,"version":6000000000}],"part_update":1})"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// One reply and what must come of it. The name follows the same rules as in RequestCase.
struct ReplyCase {
    const char* name;
    std::function<std::unique_ptr<CMSData>()> create;
    const char* reply;
    // The value Parse must return. A refusal by the server is usable, since it was understood; a
    // reply lacking a required key is not.
    bool usable;
    // Runs after an unusable reply too, so an entry can also pin down which fields were filled
    // before parsing stopped.
    std::function<void(CMSData&)> check;
};

class CMSDataReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Wraps a check on a concrete type so that the table can hold it. If create and check name
// different types, the reference cast throws std::bad_cast instead of reading the wrong object.
template <class T> std::function<void(CMSData&)> expect(std::function<void(T&)> check)
{
    return [check](CMSData& d) { check(dynamic_cast<T&>(d)); };
}

// Does nothing for whatever type it is given, so it serves both as a fill that keeps the defaults
// and as a check with nothing to look at.
auto blank = [](auto&) {};

} // namespace

TEST_P(CMSDataReplyTest, parsesReply)
{
    const ReplyCase& c = GetParam();
    const std::unique_ptr<CMSData> data = c.create();
    // Parsing can print, as it does for an organisation's data; the capture keeps that out of the
    // test output and is emptied before the checks run.
    ovtest::StdoutCapture out;
    // Does not stop on a mismatch, so the field checks below still report.
    EXPECT_EQ(data->Parse(c.reply), c.usable);
    out.take();
    c.check(*data);
}

// Covers for each request a good reply and, for many, a refusal, a missing key or a value of the
// wrong kind. An "exists" of true is read as 1, and a negative uid makes the reply unusable.
INSTANTIATE_TEST_SUITE_P(
    Replies, CMSDataReplyTest,
    ::testing::Values(
        ReplyCase{"checkMobileExists", make<CMSCheckMobileData>(blank), R"({"rawdata":{"exists":1}})", true,
                  expect<CMSCheckMobileData>([](auto& d) { EXPECT_EQ(d.exists, 1); })},
        ReplyCase{"checkMobileBooleanExists", make<CMSCheckMobileData>(blank),
                  R"({"rawdata":{"exists":true}})", true,
                  expect<CMSCheckMobileData>([](auto& d) { EXPECT_EQ(d.exists, 1); })},
        ReplyCase{"checkMobileMissingExists", make<CMSCheckMobileData>(blank), R"({"rawdata":{}})", false,
                  expect<CMSCheckMobileData>([](auto& d) { EXPECT_EQ(d.result_code, 0); })},
        ReplyCase{"checkMobileRefused", make<CMSCheckMobileData>(blank),
                  R"({"rawdata":{"result":{"code":-21001,"msg":"no user"}}})", true,
                  expect<CMSCheckMobileData>([](auto& d) {
                      // "exists" is missing, yet the reply is usable: a refusal code ends parsing
                      // early and the request's own field keeps its 0.
                      EXPECT_EQ(d.result_code, -21001);
                      EXPECT_EQ(d.result_msg, "no user");
                      EXPECT_EQ(d.exists, 0);
                  })},
        ReplyCase{"resultCodeNotInteger", make<CMSCheckMobileData>(blank),
                  R"({"rawdata":{"result":{"code":"5","msg":7},"exists":0}})", true,
                  expect<CMSCheckMobileData>([](auto& d) {
                      // A code given as text and a message given as a number are both ignored, not
                      // converted, so the reply counts as no refusal and "exists" is still
                      // required.
                      EXPECT_EQ(d.result_code, 0);
                      EXPECT_EQ(d.result_msg, "");
                  })},
        ReplyCase{"outsideRawdataIgnored", make<CMSCheckMobileData>(blank),
                  R"({"exists":1,"result":{"code":-4},"rawdata":{"exists":0}})", true,
                  expect<CMSCheckMobileData>([](auto& d) {
                      // Both keys also stand at the top level with other values; only those inside
                      // "rawdata" may be read.
                      EXPECT_EQ(d.exists, 0);
                      EXPECT_EQ(d.result_code, 0);
                  })},
        ReplyCase{"applyDynamicAccess", make<CMSApplyDynamicAccessData>(blank),
                  R"({"rawdata":{"result":{"code":0,"msg":"ok"},"validid":77,"expires":300}})", true,
                  expect<CMSApplyDynamicAccessData>([](auto& d) {
                      EXPECT_EQ(d.validid, 77);
                      EXPECT_EQ(d.expires, 300);
                      EXPECT_EQ(d.result_msg, "ok");
                  })},
        ReplyCase{"applyDynamicAccessNoExpires", make<CMSApplyDynamicAccessData>(blank),
                  R"({"rawdata":{"validid":77}})", false, expect<CMSApplyDynamicAccessData>(blank)},
        ReplyCase{"signup", make<CMSSignupData>(blank), R"({"rawdata":{"uid":1001,"passwd":"p"}})", true,
                  expect<CMSSignupData>([](auto& d) {
                      EXPECT_EQ(d.uid, 1001u);
                      EXPECT_EQ(d.passwd, "p");
                  })},
        ReplyCase{"signupPasswdNotText", make<CMSSignupData>(blank), R"({"rawdata":{"uid":1001,"passwd":5}})",
                  false, expect<CMSSignupData>([](auto& d) { EXPECT_EQ(d.passwd, ""); })},
        ReplyCase{"signupNoUid", make<CMSSignupData>(blank), R"({"rawdata":{"passwd":"p"}})", false,
                  expect<CMSSignupData>(blank)},
        ReplyCase{"resetPasswdEmpty", make<CMSResetPasswdData>(blank), R"({"rawdata":{}})", true,
                  expect<CMSResetPasswdData>(blank)},
        ReplyCase{"getUserInfoFull", make<CMSGetUserInfoData>(blank),
                  R"({"rawdata":{"mobile":["135","136"],"userinfo":{"uid":5,"realname":"Li","sex":1,
                     "telphone":"t","email":"e","birthday":"b","fav":"f","remark":"r"}}})",
                  true, expect<CMSGetUserInfoData>([](auto& d) {
                      // Two numbers are given and the first is taken. The number stands beside
                      // "userinfo" in the reply but is stored within the same struct.
                      EXPECT_EQ(d.userinfo.mobile, "135");
                      EXPECT_EQ(d.userinfo.uid, 5u);
                      EXPECT_EQ(d.userinfo.sex, 1);
                      EXPECT_EQ(d.userinfo.remark, "r");
                  })},
        ReplyCase{"getUserInfoGap", make<CMSGetUserInfoData>(blank),
                  R"({"rawdata":{"mobile":"135","userinfo":{"uid":5,"realname":"Li","telphone":"t"}}})", true,
                  expect<CMSGetUserInfoData>([](auto& d) {
                      // "sex" is missing between the name and the telephone, so reading stops
                      // there: "telphone" stays blank although the reply has it, and the reply is
                      // still usable. The mobile number is read apart from the profile and is not
                      // affected.
                      EXPECT_EQ(d.userinfo.realname, "Li");
                      EXPECT_EQ(d.userinfo.telphone, "");
                      EXPECT_EQ(d.userinfo.mobile, "135");
                  })},
        ReplyCase{"getUserInfoNoProfile", make<CMSGetUserInfoData>(blank), R"({"rawdata":{}})", true,
                  expect<CMSGetUserInfoData>([](auto& d) { EXPECT_EQ(d.userinfo.uid, 0u); })},
        ReplyCase{"updateUserInfo", make<CMSUpdateUserInfoData>(blank), R"({"rawdata":{}})", true,
                  expect<CMSUpdateUserInfoData>(blank)},
        ReplyCase{"getUidByMobile", make<CMSGetUidByMobileData>(blank),
                  R"({"rawdata":{"uid":88,"realname":"Zhou"}})", true,
                  expect<CMSGetUidByMobileData>([](auto& d) {
                      EXPECT_EQ(d.uid, 88u);
                      EXPECT_EQ(d.realname, "Zhou");
                  })},
        ReplyCase{"getUidByMobileNameNotText", make<CMSGetUidByMobileData>(blank),
                  R"({"rawdata":{"uid":88,"realname":1}})", false,
                  expect<CMSGetUidByMobileData>([](auto& d) { EXPECT_EQ(d.uid, 88u); })},
        ReplyCase{"getUidByMobileUidNegative", make<CMSGetUidByMobileData>(blank),
                  R"({"rawdata":{"uid":-1,"realname":"x"}})", false, expect<CMSGetUidByMobileData>(blank)},
        ReplyCase{"changeMobile", make<CMSChangeMobileData>(blank), R"({"rawdata":{"result":{"code":0}}})",
                  true, expect<CMSChangeMobileData>(blank)},
        ReplyCase{"invite2Group", make<CMSInvite2GroupData>(blank), R"({"rawdata":{"status":2}})", true,
                  expect<CMSInvite2GroupData>([](auto& d) { EXPECT_EQ(d.status, 2); })},
        ReplyCase{"invite2GroupNoStatus", make<CMSInvite2GroupData>(blank), R"({"rawdata":{}})", false,
                  expect<CMSInvite2GroupData>(blank)},
        ReplyCase{"confirmInvite", make<CMSConfirmInviteData>(blank), R"({"rawdata":{}})", true,
                  expect<CMSConfirmInviteData>(blank)},
        ReplyCase{"getOrgInfoMissing", make<CMSGetOrgInfoData>(blank), R"({"rawdata":{}})", false,
                  expect<CMSGetOrgInfoData>(blank)},
        ReplyCase{"quitOrgEmptyRawdata", make<CMSQuitOrgData>(blank), R"({"rawdata":{}})", true,
                  expect<CMSQuitOrgData>(blank)},
        ReplyCase{"updateMemberInfoRefused", make<CMSUpdateMemberInfoData>(blank),
                  R"({"rawdata":{"result":{"code":-22007,"msg":"gone"}}})", true,
                  expect<CMSUpdateMemberInfoData>([](auto& d) { EXPECT_EQ(d.result_code, -22007); })}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Factories for the request types included above, each leaving its fields at their defaults. A new
// request type has to be added here to be covered by the two tests below.
std::vector<std::function<std::unique_ptr<CMSData>()>> allRequests()
{
    return {make<CMSCheckMobileData>(blank),      make<CMSApplyDynamicAccessData>(blank),
            make<CMSSignupData>(blank),           make<CMSLoginData>(blank),
            make<CMSResetPasswdData>(blank),      make<CMSGetUserInfoData>(blank),
            make<CMSUpdateUserInfoData>(blank),   make<CMSGetUidByMobileData>(blank),
            make<CMSChangeMobileData>(blank),     make<CMSAppVersionData>(blank),
            make<CMSInvite2GroupData>(blank),     make<CMSConfirmInviteData>(blank),
            make<CMSGetOrgInfoData>(blank),       make<CMSQuitOrgData>(blank),
            make<CMSUpdateMemberInfoData>(blank), make<CMSGetStructGroupsData>(blank)};
}

} // namespace

TEST(CMSDataTest, everyRequestRejectsUnusableReplies)
{
    // Covers no text, a page of HTML, roots that are no object or have no "rawdata", a null
    // "rawdata" and a text cut off in the middle. All must give false, not an exception.
    const char* unusable[] = {"",
                              "<html><body>502 Bad Gateway</body></html>",
                              "{}",
                              "[1,2]",
                              "null",
                              R"({"raw":{}})",
                              R"({"rawdata":null})",
                              "{\"rawdata\":{"};
    for (const auto& create : allRequests()) {
        const std::unique_ptr<CMSData> data = create();
        // A null pointer has to be refused before the JSON reader sees it.
        EXPECT_FALSE(data->Parse(nullptr)) << data->subtype;
        // Each reply gets a new object, so nothing read from one can influence the next.
        for (const char* reply : unusable)
            EXPECT_FALSE(create()->Parse(reply)) << data->type << "/" << data->subtype << ": " << reply;
    }
}

TEST(CMSDataTest, everyRequestThrowsWhenRawdataIsNotAnObject)
{
    // Unlike a missing or null "rawdata", one of another kind makes the JSON library throw. The
    // exception must leave Parse, because CMSClient reports it under a code of its own.
    for (const auto& create : allRequests())
        EXPECT_THROW(create()->Parse(R"({"rawdata":"text"})"), Json::Exception);
}

TEST(CMSDataTest, getOrgInfoPrintsTheOrganisation)
{
    CMSGetOrgInfoData data;
    ovtest::StdoutCapture out;
    EXPECT_TRUE(data.Parse(R"({"rawdata":{"orginfo":{"name":"Acme"}}})"));
    const std::string text = out.take();
    // The styled text already ends in a line break, so the last "\n" makes a blank line after the
    // organisation.
    EXPECT_EQ(text, "orginfo: \n" + parseJson(R"({"name":"Acme"})").toStyledString() + "\n");
}

// The uid of 4000000000 is too large for a signed 32-bit number and the expiry of 9000000000 for
// any 32-bit one; both must survive reading and writing back.
TEST(CMSDataTest, passportKeepsSixtyFourBitExpiry)
{
    CMSData::passport_t p;
    EXPECT_TRUE(
        CMSData::ParsePassport(parseJson(R"({"uid":4000000000,"token":"t","expires":9000000000})"), p));
    EXPECT_EQ(p.uid, 4000000000u);
    EXPECT_EQ(p.expires, 9000000000ULL);
    EXPECT_EQ(CMSData::PassportToJson(p),
              parseJson(R"({"uid":4000000000,"token":"t","expires":9000000000})"));
}

TEST(CMSDataTest, passportStopsAtFirstBadKeyKeepingEarlierFields)
{
    CMSData::passport_t p;
    // The token is a number, so parsing stops there: uid is already 3, while expires stays 0
    // although its value in the text is good. Callers must not take a passport as untouched after
    // false.
    EXPECT_FALSE(CMSData::ParsePassport(parseJson(R"({"uid":3,"token":5,"expires":1})"), p));
    EXPECT_EQ(p.uid, 3u);
    EXPECT_EQ(p.expires, 0u);
    // A value that is no object gives false here, not an exception.
    EXPECT_FALSE(CMSData::ParsePassport(parseJson(R"("text")"), p));
}

TEST(CMSDataTest, allocationAttributesAreOptionalAndLastNameWins)
{
    CMSData::allocation_t a;
    EXPECT_TRUE(CMSData::ParseAllocation(
        parseJson(R"({"expiration":60,"host":"h","port":5222,"protocal":"tcp","resource_type":"im"})"), a));
    // Leaving out "attributes" is no error and gives an empty map.
    EXPECT_TRUE(a.attributes.empty());
    EXPECT_EQ(a.port, 5222);
    CMSData::allocation_t b;
    // Of the four items, the second "k" replaces the first, "n" has no value and 5 is no object,
    // so only k=2 remains. Bad items are skipped without failing the allocation.
    EXPECT_TRUE(CMSData::ParseAllocation(
        parseJson(R"({"expiration":60,"host":"h","port":1,"protocal":"p","resource_type":"r",
                      "attributes":[{"name":"k","value":"1"},{"name":"k","value":"2"},{"name":"n"},5]})"),
        b));
    EXPECT_EQ(b.attributes, (std::map<std::string, std::string>{{"k", "2"}}));
    CMSData::allocation_t c;
    // The port is required, in contrast to the attributes.
    EXPECT_FALSE(CMSData::ParseAllocation(
        parseJson(R"({"expiration":60,"host":"h","protocal":"p","resource_type":"r"})"), c));
}

TEST(CMSDataTest, memberNeedsEveryKeyInOrder)
{
    const char* full = R"({"mid":1,"mobile":"m","name":"n","sex":1,"telphone":"t","email":"e","position":"p",
        "custom_data":"{}","orgid":2,"location":3,"open_mobile":1,"uid":4,"udata_realname":"u","udata_sex":2})";
    CMSData::member_t m;
    ASSERT_TRUE(CMSData::ParseMember(parseJson(full), m));
    EXPECT_EQ(m.orgid, 2u);
    EXPECT_EQ(m.udata_sex, 2);
    Json::Value partial = parseJson(full);
    // "location" follows "orgid" and precedes "uid", so its absence shows the order of reading:
    // orgid is already 2, uid is still 0.
    partial.removeMember("location");
    CMSData::member_t n;
    EXPECT_FALSE(CMSData::ParseMember(partial, n));
    EXPECT_EQ(n.orgid, 2u);
    EXPECT_EQ(n.uid, 0u);
}

TEST(CMSDataTest, inviteReadsContextDocument)
{
    // "context" is a JSON document stored as text, so it takes a second parse. Inside it a value
    // of the wrong kind, such as "x" for open_mobile, is left at 0 without failing the invite.
    const char* text = R"({"inviteid":1,"orgid":2,"grpid":3,"fromuid":4,"touid":5,"mobile":"m","name":"n",
        "context":"{\"location\":6,\"email\":\"e\",\"open_mobile\":\"x\"}"})";
    CMSData::invite_t i;
    ASSERT_TRUE(CMSData::ParseInvite(parseJson(text), i));
    EXPECT_EQ(i.touid, 5u);
    EXPECT_EQ(i.context.location, 6);
    EXPECT_EQ(i.context.email, "e");
    EXPECT_EQ(i.context.open_mobile, 0);
    Json::Value broken = parseJson(text);
    // Text that is no JSON fails the whole invite, in contrast to a single bad value inside a good
    // document.
    broken["context"] = "not json";
    EXPECT_FALSE(CMSData::ParseInvite(broken, i));
    EXPECT_FALSE(CMSData::ParseInvite(Json::Value(), i));
}

TEST(CMSDataTest, memberContextRoundTrip)
{
    CMSData::member_context_t c;
    c.location = 2;
    c.telphone = "t";
    c.email = "e";
    c.position = "p";
    c.open_mobile = 1;
    CMSData::member_context_t back;
    CMSData::ParseMemberContext(CMSData::MemberContextToJson(c), back);
    EXPECT_EQ(back.location, 2);
    EXPECT_EQ(back.position, "p");
    EXPECT_EQ(back.open_mobile, 1);
    // Parsing a null value leaves the struct alone, so the mail address from the round trip is
    // still there. Reusing a struct therefore keeps old values.
    CMSData::ParseMemberContext(Json::Value(), back);
    EXPECT_EQ(back.email, "e");
}

// A "rawdata" object as text and the number to be read from it.
struct MobileCase {
    const char* rawdata;
    const char* mobile;
};

class CMSDataMobileTest : public ::testing::TestWithParam<MobileCase> {};

TEST_P(CMSDataMobileTest, readsTextOrFirstArrayText)
{
    EXPECT_EQ(CMSData::ParseMobile(parseJson(GetParam().rawdata)), GetParam().mobile);
}

// Only the first array element is looked at: [1,"2"] gives blank text, since the search does not
// go on to the second. A number, an empty array and a missing key also give blank text, not an
// error.
INSTANTIATE_TEST_SUITE_P(Mobiles, CMSDataMobileTest,
                         ::testing::Values(MobileCase{R"({"mobile":"135"})", "135"},
                                           MobileCase{R"({"mobile":["135","136"]})", "135"},
                                           MobileCase{R"({"mobile":135})", ""},
                                           MobileCase{R"({"mobile":[]})", ""},
                                           MobileCase{R"({"mobile":[1,"2"]})", ""}, MobileCase{"{}", ""}));

TEST(CMSDataTest, emptyCustomListIsCompactAndParsesBackEmpty)
{
    // The empty list is compared as exact text because it is written without line breaks, unlike a
    // filled one.
    EXPECT_EQ(CMSData::CustomListToJson({}), "{\"CustomList\":[]}");
    EXPECT_TRUE(CMSData::ParseCustomList("{\"CustomList\":[]}").empty());
}

TEST(CMSDataTest, customListRoundTripKeepsOrderAndSkipsBadItems)
{
    // "b" stands before "a" so that a container sorting by title would change the order and fail
    // the round trip.
    const CMSData::CustomList list = {{"b", "2"}, {"a", "1"}};
    const std::string text = CMSData::CustomListToJson(list);
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_EQ(CMSData::ParseCustomList(text), list);
    // The first item has no content and the last is no object; both are skipped and the good one
    // between them is kept.
    EXPECT_EQ(CMSData::ParseCustomList(R"({"CustomList":[{"title":"t"},{"title":"x","content":"y"},3]})"),
              (CMSData::CustomList{{"x", "y"}}));
    // Text that is no JSON, a root that is no object and a "CustomList" that is no array all give
    // an empty list, so a caller cannot tell them from a list without items.
    EXPECT_TRUE(CMSData::ParseCustomList("nonsense").empty());
    EXPECT_TRUE(CMSData::ParseCustomList(R"([1])").empty());
    EXPECT_TRUE(CMSData::ParseCustomList(R"({"CustomList":{}})").empty());
}

TEST(CMSDataTest, typeAndSubtypeOfNotice)
{
    int type = 0, subtype = 0;
    EXPECT_TRUE(CMSData::ParseTypeSubtype(R"({"type":15000,"subtype":104,"rawdata":{}})", type, subtype));
    EXPECT_EQ(type, 15000);
    EXPECT_EQ(subtype, 104);
    // Both numbers must be real, non-negative JSON numbers: the text "15000" is refused, and so is
    // a subtype of -1.
    EXPECT_FALSE(CMSData::ParseTypeSubtype(R"({"type":"15000","subtype":104})", type, subtype));
    EXPECT_FALSE(CMSData::ParseTypeSubtype(R"({"type":15000,"subtype":-1})", type, subtype));
    // Roots that are no object, and text that is no JSON, must give false without throwing.
    EXPECT_FALSE(CMSData::ParseTypeSubtype("null", type, subtype));
    EXPECT_FALSE(CMSData::ParseTypeSubtype("[]", type, subtype));
    EXPECT_FALSE(CMSData::ParseTypeSubtype("<x>", type, subtype));
}

} // namespace
} // namespace cms_data_test
