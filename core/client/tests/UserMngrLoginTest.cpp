/*
 * Runs the user manager's password login, code login, mobile check, SMS code request and sign-up
 * against a fake management server. A test scripts the answer under a pair of numbers such as
 * 11000 and 201, makes the call, then checks the returned code or the raised event and what the
 * server received. Password login and sign-up report through events, so those tests wait before
 * they look; the other calls return their result directly.
 */
#include "core/client/OfflineEvent.h"
#include "core/client/tests/UserMngrTestSupport.h"
#include "testing/TestTime.h"

namespace user_mngr_login_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;

namespace {

class UserMngrLoginTest : public UserMngrFixture {
protected:
    void SetUp() override
    {
        UserMngrFixture::SetUp();
        client->SetPassword("secret");
    }
    int state() { return client->DataModel()->GetLoginState(); }
    // Waits for a login result and returns the code of the latest one. If none comes, the
    // expectation has already failed the test, and the OK returned merely avoids calling back() on
    // an empty vector.
    Orvan::ERROR_CODE loginError()
    {
        EXPECT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT));
        const auto events = client->events(OrvanEvent::LOGIN_RESULT);
        return events.empty() ? Orvan::OK : events.back()->ErrorCode();
    }
    std::vector<int> offlineReasons()
    {
        std::vector<int> reasons;
        for (OfflineEvent* e : client->events<OfflineEvent>(OrvanEvent::SESSION_OFFLINE))
            reasons.push_back(e->reason);
        return reasons;
    }
};

// One answer of the server and what must follow from it: code goes into the refusal, error is
// expected in the login result, and offline is the complete list of offline reasons, empty where
// no such event may come.
struct RefusalCase {
    const char* name;
    int code;
    Orvan::ERROR_CODE error;
    std::vector<int> offline;
};

class UserMngrLoginRefusalTest : public UserMngrLoginTest,
                                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UserMngrLoginRefusalTest, refusedLoginRaisesTheMappedErrorAndReturnsToIdle)
{
    cms.script(11000, 201, FakeCmsServer::Refusal(GetParam().code, "refused"));
    users->LoginByPassword();
    EXPECT_EQ(loginError(), GetParam().error);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(offlineReasons(), GetParam().offline);
    const auto sent = cms.requestsOf(11000, 201);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["rawdata"]["mobile"].asString(), kAccount);
    // SetUp gives the client the password as plain text, but it must reach the server as this
    // 32-digit hex value.
    EXPECT_EQ(sent[0]["rawdata"]["passwd"].asString(), "d1d5bf5cb40c74fe21555a94e25a7fad");
}

// Of these codes -5 alone also raises an offline event. -22003 has no error of its own and falls
// back to SERVER_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Codes, UserMngrLoginRefusalTest,
    ::testing::Values(
        RefusalCase{"wrongPassword", -22004, Orvan::CMS_PASSWORD_WRONG, {}},
        RefusalCase{"unknownMobile", -21001, Orvan::CMS_MOBILE_NOT_USER, {}},
        RefusalCase{"badParameter", -4, Orvan::CMS_PARAMETER_ERR, {}},
        RefusalCase{"passportRejected", -5, Orvan::CMS_PASSPORT_INVALID, {Orvan::OFFLINE_PASSPORT_INVALID}},
        RefusalCase{"otherCode", -22003, Orvan::SERVER_ERROR, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserMngrLoginTest, unparsableAnswerIsAJsonError)
{
    cms.script(11000, 201, FakeCmsServer::Html(200));
    users->LoginByPassword();
    EXPECT_EQ(loginError(), Orvan::JSON_PARSE_ERR);
    EXPECT_EQ(state(), 0);
}

TEST_F(UserMngrLoginTest, loginWhileOneIsRunningIsIgnored)
{
    ovtest::HttpReply slow = FakeCmsServer::Refusal(-22004, "refused");
    slow.splitAt = {1, 2, 3, 4, 5};
    cms.script(11000, 201, slow);
    users->LoginByPassword();
    users->LoginByPassword();
    EXPECT_EQ(loginError(), Orvan::CMS_PASSWORD_WRONG);
    // The first login has its result by now, so a count of one shows that the second call sent no
    // request of its own.
    EXPECT_EQ(cms.requestsOf(11000, 201).size(), 1u);
}

TEST_F(UserMngrLoginTest, cancelWhileTheAnswerIsUnderWayRaisesNothingAndAllowsANewLogin)
{
    ovtest::HttpReply slow = FakeCmsServer::Refusal(-22004, "refused");
    slow.splitAt = {1, 2, 3, 4, 5, 6, 7, 8};
    cms.script(11000, 201, slow);
    users->LoginByPassword();
    users->CancelLogin();
    // Without this wait the checks below could pass before the cancelled request had even reached
    // the server.
    ASSERT_TRUE(cms.waitForRequests(1, 5000));
    EXPECT_TRUE(ovtest::eventually([&] { return state() == 0; }));
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 0u);
    cms.script(11000, 201, FakeCmsServer::Refusal(-22004, "refused"));
    users->LoginByPassword();
    EXPECT_EQ(loginError(), Orvan::CMS_PASSWORD_WRONG);
}

TEST_F(UserMngrLoginTest, codeLoginStoresThePassportWithoutChangingState)
{
    cms.script(11000, 201, FakeCmsServer::Json(R"({"passport":{"uid":77,"token":"T77","expires":99}})"));
    EXPECT_EQ(users->LoginByValidCode("123456"), Orvan::OK);
    EXPECT_EQ(client->GetMyUserId(), 77u);
    EXPECT_EQ(client->GetToken(), "T77");
    EXPECT_EQ(client->GetPassportExpires(), 99u);
    EXPECT_EQ(state(), 0);
    const auto sent = cms.requestsOf(11000, 201);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["rawdata"]["validcode"].asString(), "123456");
    // The client does hold a password from SetUp; the code must replace it in the request, not
    // join it.
    EXPECT_FALSE(sent[0]["rawdata"].isMember("passwd"));
    cms.script(11000, 201, FakeCmsServer::Refusal(-22002, "wrong code"));
    EXPECT_EQ(users->LoginByValidCode("000000"), Orvan::CMS_VALIDCODE_WRONG);
    EXPECT_EQ(client->GetMyUserId(), 77u);
}

TEST_F(UserMngrLoginTest, checkMobileWritesZeroOnFailure)
{
    cms.script(11000, 101, FakeCmsServer::Json(R"({"exists":1})"));
    int exists = -1;
    EXPECT_EQ(users->CheckMobile(exists), Orvan::OK);
    EXPECT_EQ(exists, 1);
    cms.script(11000, 101, FakeCmsServer::Html(502));
    EXPECT_EQ(users->CheckMobile("13700000000", exists), Orvan::JSON_PARSE_ERR);
    // The successful call left 1 here, so the 0 comes from the failed call itself.
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(cms.requestsOf(11000, 101)[1]["rawdata"]["mobile"].asString(), "13700000000");
}

TEST_F(UserMngrLoginTest, smsCodeIsRequestedForTheAccount)
{
    cms.script(11000, 102, FakeCmsServer::Json(R"({"validid":5,"expires":60})"));
    EXPECT_EQ(users->ApplyDynamicAccess(), Orvan::OK);
    cms.script(11000, 102, FakeCmsServer::Refusal(-22017, "too quick"));
    EXPECT_EQ(users->ApplyDynamicAccess(), Orvan::CMS_VALIDCODE_TOOQUICK);
    EXPECT_EQ(cms.requestsOf(11000, 102)[0]["rawdata"]["mobile"].asString(), kAccount);
}

TEST_F(UserMngrLoginTest, signupLogsInWithTheReturnedValueUnchanged)
{
    // Sign-up makes two requests: 103 creates the user and returns a password, then 201 logs in
    // with it. Both answers are scripted beforehand because the single Signup call runs through
    // both.
    cms.script(11000, 103, FakeCmsServer::Json(R"({"uid":77,"passwd":"INITIAL"})"));
    cms.script(11000, 201, FakeCmsServer::Json(R"({"passport":{"uid":77,"token":"T77","expires":1}})"));
    users->Signup("123456");
    ASSERT_TRUE(client->waitFor(OrvanEvent::SIGNUP_RESULT));
    EXPECT_EQ(client->events(OrvanEvent::SIGNUP_RESULT)[0]->ErrorCode(), Orvan::OK);
    // The returned value goes out as it came, unlike a password set on the client, which is sent
    // in digested form.
    EXPECT_EQ(cms.requestsOf(11000, 201).at(0)["rawdata"]["passwd"].asString(), "INITIAL");
    EXPECT_EQ(client->GetMyUserId(), 77u);
    EXPECT_EQ(state(), 0);
}

TEST_F(UserMngrLoginTest, signupWhoseLoginIsRefusedCarriesTheLoginError)
{
    cms.script(11000, 103, FakeCmsServer::Json(R"({"uid":77,"passwd":"INITIAL"})"));
    cms.script(11000, 201, FakeCmsServer::Refusal(-22004, "refused"));
    users->Signup("123456");
    ASSERT_TRUE(client->waitFor(OrvanEvent::SIGNUP_RESULT));
    EXPECT_EQ(client->events(OrvanEvent::SIGNUP_RESULT)[0]->ErrorCode(), Orvan::CMS_PASSWORD_WRONG);
    cms.script(11000, 103, FakeCmsServer::Refusal(-22002, "wrong code"));
    users->Signup("000000");
    // Waits for the second event, since the first is already recorded and would satisfy a plain
    // wait at once.
    ASSERT_TRUE(client->waitFor(OrvanEvent::SIGNUP_RESULT, 2));
    EXPECT_EQ(client->events(OrvanEvent::SIGNUP_RESULT)[1]->ErrorCode(), Orvan::CMS_VALIDCODE_WRONG);
    EXPECT_TRUE(offlineReasons().empty());
}

TEST_F(UserMngrLoginTest, signupOutsideIdleIsIgnored)
{
    // State 5 is set by hand in place of idle, which is 0; the sign-up must then return without
    // sending a request.
    client->DataModel()->SetLoginState(5);
    users->Signup("123456");
    EXPECT_TRUE(cms.requests().empty());
}

} // namespace

} // namespace
} // namespace user_mngr_login_test
