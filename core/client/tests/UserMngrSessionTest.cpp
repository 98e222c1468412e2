// The login road end to end: the management server and the IM server are
// fakes on loopback; the client, its managers, its databases and the IM
// session are the real ones.
#include "core/base/CurlHttpClient.h"
#include "core/client/LoginResultEvent.h"
#include "core/client/LwBusiness.h"
#include "core/client/OfflineEvent.h"
#include "core/client/tests/LogCapture.h"
#include "core/client/tests/UserMngrTestSupport.h"
#include "core/cms/CMSLoginData.h"
#include "core/db/AccountInfo.h"
#include "core/db/AccountSession.h"
#include "core/filetransfer/FileMngr.h"
#include "core/im/IMClient.h"
#include "core/im/IMClientSettings.h"
#include "core/im/IMSysRecords.h"
#include "testing/TestTime.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/TestCa.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace user_mngr_session_test {
namespace {

using namespace clienttest;
using ovtest::FakeCmsServer;
using ovtest::FakeImServer;
using ovtest::XmlElement;

namespace {

// The expected user name in the IM login and the upload target repeat this number as text, so a
// change here must be made there too.
constexpr uint32_t kUid = 10086;

// The network checks that use these two are handed to the process-wide IMClient and run on its
// thread, hence atomics at namespace scope and not locals of a test. The counter is not reset
// between tests, so it is read relative to an earlier value.
std::atomic<int> g_networkChecks{0};
std::atomic<bool> g_networkUp{true};

// Builds one entry of the login answer's server list. For type im, port 5000 and protocol xmpp it
// gives resource_type com.orvan.resource.im with the port as a number. The key protocal is spelled
// this way in the answer.
std::string allocation(const std::string& type, const std::string& host, int port,
                       const std::string& protocol)
{
    return R"({"expiration":0,"host":")" + host + R"(","port":)" + std::to_string(port) + R"(,"protocal":")" +
           protocol + R"(","resource_type":"com.orvan.resource.)" + type + R"("})";
}

class UserMngrSessionTest : public ::testing::Test {
protected:
    // Runs once per test suite, and the parameterised suites derived from this class run it again
    // for themselves. The certificate authority is thus made once for a whole group of tests, and
    // the matching tear-down frees it before the next group begins.
    static void SetUpTestSuite()
    {
        s_ca = new ovtest::TestCa;
        CurlHttpClient::SetCaFile(s_ca->caCertPath());
    }
    static void TearDownTestSuite()
    {
        // The CA file is a process-wide setting, so it is cleared before the object that provided
        // the file is deleted.
        CurlHttpClient::SetCaFile("");
        delete s_ca;
    }
    // The IM server starts first because its port goes into the scripted login answer at the end.
    // The client trusts the server's certificate through the authority set for the suite, and
    // loginDate comes back later as the client's login time.
    void SetUp() override
    {
        FakeImServer::Options options;
        options.domain = IMDomain::Service();
        options.cert = std::make_shared<ovtest::TestCa::ServerCert>(s_ca->server());
        options.loginDate = 1700000000123ULL;
        im = std::make_unique<FakeImServer>(options);
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(client->Init(1, 2, 3));
        IMClient::Instance()->SetSettings(fastSettings());
        client->SetAccount("13800000000");
        client->SetPassword("secret");
        cms.script(11000, 201, loginReply(im->port()));
    }
    void TearDown() override
    {
        // The client goes before the server. In the other order its session would see the
        // connection break and start to reconnect during the tear-down.
        client.reset();
        im.reset();
    }
    static IMClientSettings fastSettings() { return FastImSettings(); }
    // Lets the session's keep-alive thread make five more of its checks, at
    // each of which a due reconnection would start.
    void sitOutChecks()
    {
        IMClientSettings s = fastSettings();
        // Reports the network as up, so a session that still meant to reconnect would have no
        // reason to hold back.
        s.networkCheck = [] {
            ++g_networkChecks;
            return true;
        };
        IMClient::Instance()->SetSettings(s);
        // Taken after the new settings are in place; five further checks are then counted from
        // here.
        const int seen = g_networkChecks;
        ASSERT_TRUE(eventually([seen] { return g_networkChecks >= seen + 5; }));
    }
    // Builds a complete answer to a password login. It lists two file.https servers, of which the
    // client is expected to take the last, and a type named other that it has to pass over. Token
    // and user id can be varied to tell one sign-in from the next.
    static ovtest::HttpReply loginReply(int imPort, const std::string& token = "TOKEN-SECRET",
                                        uint32_t uid = kUid)
    {
        const std::string id = std::to_string(uid);
        return FakeCmsServer::Json(
            R"({"passport":{"uid":)" + id + R"(,"token":")" + token +
            R"(","expires":1800000000000},)"
            R"("userinfo":{"uid":)" + id + R"(,"realname":"Me","sex":1,"telphone":"010","email":"me@example.org",)"
            R"("birthday":"","fav":"","remark":""},"provisioninfo":{"allocations":[)" +
            allocation("im", "127.0.0.1", imPort, "xmpp") + "," +
            allocation("file.https", "files.test", 8443, "https") + "," +
            allocation("file.https", "files2.test", 9443, "https") + "," +
            allocation("offlinefile", "127.0.0.1", 2121, "tcp") + "," +
            allocation("stun", "stun.test", 3478, "udp") + "," +
            allocation("litework", "lw.test", 8080, "http") + "," + allocation("other", "x.test", 1, "tcp") +
            "]}}");
    }
    // In these tests 0 is idle, 1 a management login under way, 2 its answer being taken up, 4
    // signed in and 5 offline with the account kept.
    int state() { return client->DataModel()->GetLoginState(); }
    // Returns the code of the n-th login result since the client was made, so a second sign-in
    // asks for 2. If too few arrive, it returns an error instead of reading past the end, and a
    // test that expects OK fails once more.
    Orvan::ERROR_CODE loginResult(size_t n = 1)
    {
        EXPECT_TRUE(client->waitFor(OrvanEvent::LOGIN_RESULT, n, 10000));
        const auto events = client->events(OrvanEvent::LOGIN_RESULT);
        return events.size() < n ? Orvan::REQUEST_ERR : events[n - 1]->ErrorCode();
    }
    std::vector<int> offlineReasons()
    {
        std::vector<int> reasons;
        for (OfflineEvent* e : client->events<OfflineEvent>(OrvanEvent::SESSION_OFFLINE))
            reasons.push_back(e->reason);
        return reasons;
    }
    bool eventually(const std::function<bool()>& done, int ms = 10000)
    {
        return ovtest::eventually(done, ms);
    }
    // Signs in and waits until the session has settled: result, then state 4, then the first
    // request at the server. It waits for the first result, so it suits only the first sign-in of
    // a client. A failed assertion ends this method but not the calling test.
    void login()
    {
        client->UsrMngr()->LoginByPassword();
        ASSERT_EQ(loginResult(), Orvan::OK);
        ASSERT_TRUE(eventually([this] { return state() == 4; }));
        // The session's first request has reached the server: a connection
        // cut from here on cannot take it with it.
        ASSERT_TRUE(eventually([this] { return !im->receivedNamed("iq", "offline").empty(); }));
    }

    // Signed in, then the connection lost with the network down: the session
    // reconnects by itself once g_networkUp is true again.
    void loseTheConnectionOffTheNetwork()
    {
        g_networkUp = true;
        IMClientSettings settings = fastSettings();
        settings.networkCheck = [] { return g_networkUp.load(); };
        IMClient::Instance()->SetSettings(settings);
        login();
        // The network has to go down before the socket is closed; in the other order the session
        // could reconnect in between.
        g_networkUp = false;
        im->closeSocket();
        ASSERT_TRUE(eventually([this] { return state() == 5; }));
    }

    static ovtest::TestCa* s_ca;
    // Declared before folders, whose initialiser calls cms.url(): members are initialised in the
    // order of their declaration.
    FakeCmsServer cms;
    ClientFolders folders{cms.url()};
    std::unique_ptr<FakeImServer> im;
    std::unique_ptr<RecordingClient> client;
};

ovtest::TestCa* UserMngrSessionTest::s_ca = nullptr;

TEST_F(UserMngrSessionTest, passwordLoginOpensTheSessionWithThePassportAndAppliesTheServers)
{
    login();
    EXPECT_TRUE(offlineReasons().empty());
    const auto logins = im->receivedNamed("iq", "user");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].find("action/username")->text, "10086");
    // The passport's token from the management answer is part of the digest sent to the IM server,
    // which ties the two sign-in steps together.
    EXPECT_NE(logins[0].find("action/digest")->text.find("TOKEN-SECRET"), std::string::npos);
    EXPECT_EQ(client->GetMyUserId(), kUid);
    EXPECT_EQ(client->FileServerUrl(), "https://files2.test:9443");
    EXPECT_EQ(client->FTMngr()->FileServerHost(), "127.0.0.1");
    EXPECT_EQ(client->FTMngr()->FileServerPort(), 2121);
    EXPECT_EQ(client->FTMngr()->StunServerHost(), "stun.test");
    EXPECT_EQ(std::string(client->LwServerHost()), "lw.test");
    EXPECT_EQ(client->LwServerPort(), 8080);
    EXPECT_EQ(std::string(client->LwServerProtocol()), "http");
    EXPECT_EQ(client->DataModel()->GetLoginTime(), 1700000000123LL);
    EXPECT_TRUE(client->IsAnotherLogined("13800000000"));
    EXPECT_EQ(client->GetAccounts(), std::vector<std::string>{"13800000000"});
    Orvan::AccountInfo account;
    ASSERT_TRUE(client->GetAccountInfo("13800000000", account));
    EXPECT_EQ(account.uid, kUid);
    EXPECT_FALSE(client->GetAccountInfo("13900000000", account));
    Orvan::UserInfo me;
    ASSERT_TRUE(client->UsrMngr()->GetUserInfo(kUid, me, false));
    EXPECT_EQ(me.name, "Me");
    // The userinfo in the answer has no mobile number, so this one has to come from the account
    // the user signed in with.
    EXPECT_EQ(me.mobile, "13800000000");
    const auto sent = cms.requestsOf(11000, 201);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["rawdata"]["passwd"].asString(), "d1d5bf5cb40c74fe21555a94e25a7fad");
    // After the login: the work module learns its server, then room alerts and offline messages are asked
    // for.
    EXPECT_TRUE(eventually([this] { return !im->receivedNamed("iq", "offline").empty(); }));
    // The work module may be absent, in which case there is nothing to check here.
    if (client->GetLiteWorkMdl()) {
        EXPECT_EQ(client->LwMgr()->LastLogin().logins, 1);
        EXPECT_EQ(client->LwMgr()->LastLogin().host, "lw.test");
        EXPECT_EQ(client->LwMgr()->LastLogin().uid, kUid);
    }
    // Read without a wait, because the offline-list request that has already arrived is sent after
    // this one.
    EXPECT_FALSE(im->receivedNamed("iq", "alert").empty());
}

// A refusal by the IM server, as opposed to the management server. The login error is the same for
// the three codes; the reason in the offline event tells a changed password, 2, from a rejected
// passport, 3.
struct ImRefusalCase {
    const char* name;
    int code;
    Orvan::ERROR_CODE error;
    int reason;
};

class UserMngrSessionRefusalTest : public UserMngrSessionTest,
                                   public ::testing::WithParamInterface<ImRefusalCase> {};

TEST_P(UserMngrSessionRefusalTest, refusedAuthenticationRaisesOfflineThenTheLoginError)
{
    const int code = GetParam().code;
    im->onLogin([this, code](const XmlElement& e) { return im->errorTo(e, code, "refused"); });
    client->UsrMngr()->LoginByPassword();
    EXPECT_EQ(loginResult(), GetParam().error);
    // Not waited for: once the login result is there, the offline event must already have been
    // recorded.
    EXPECT_EQ(offlineReasons(), std::vector<int>{GetParam().reason});
    EXPECT_TRUE(eventually([this] { return state() == 0; }));
    // The state changes on the loop's report, before the loop thread itself ends.
    EXPECT_TRUE(eventually([] { return IMClient::Instance()->IsLoopStopped(); }));
}

INSTANTIATE_TEST_SUITE_P(Codes, UserMngrSessionRefusalTest,
                         ::testing::Values(ImRefusalCase{"badPassport", 401, Orvan::IM_AUTH_FAILED, 3},
                                           ImRefusalCase{"forbidden", 403, Orvan::IM_AUTH_FAILED, 3},
                                           ImRefusalCase{"passwordChanged", 402, Orvan::IM_AUTH_FAILED, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserMngrSessionTest, unansweredAuthenticationIsAServerTimeout)
{
    IMClientSettings s = fastSettings();
    // Shortens the wait for an answer to 200 ms, well inside the ten seconds that loginResult
    // allows.
    s.authTimeoutMs = 200;
    IMClient::Instance()->SetSettings(s);
    im->onLogin([](const XmlElement&) { return std::string(); });
    client->UsrMngr()->LoginByPassword();
    EXPECT_EQ(loginResult(), Orvan::IM_SERVER_TIMEOUT);
    EXPECT_TRUE(eventually([this] { return state() == 0; }));
}

// A TLS failure keeps the failed login's code and names its cause in the result's text.
TEST_F(UserMngrSessionTest, untrustedImCertificateIsNamedInTheLoginResult)
{
    FakeImServer::Options options;
    options.domain = IMDomain::Service();
    options.cert =
        std::make_shared<ovtest::TestCa::ServerCert>(s_ca->issue(ovtest::TestCa::Kind::SelfSigned));
    // Replaces the server from SetUp with one whose certificate the client's authority did not
    // sign. The new server has another port, so the login answer has to be scripted again.
    im = std::make_unique<FakeImServer>(options);
    cms.script(11000, 201, loginReply(im->port()));
    client->UsrMngr()->LoginByPassword();
    EXPECT_EQ(loginResult(), Orvan::IM_SERVER_TIMEOUT);
    const auto results = client->events<LoginResultEvent>(OrvanEvent::LOGIN_RESULT);
    ASSERT_EQ(results.size(), 1u);
    // rfind with position 0 tests for a prefix; the rest of the text may vary.
    EXPECT_EQ(results[0]->text.rfind("TLS handshake failed: certificate not trusted (self", 0), 0u)
        << results[0]->text;
    // The handshake fails before anything is sent, so the passport does not reach a server that
    // could not prove itself.
    EXPECT_TRUE(im->receivedNamed("iq", "user").empty());
    EXPECT_TRUE(eventually([this] { return state() == 0; }));
}

TEST_F(UserMngrSessionTest, unreachableImServerFailsTheLogin)
{
    // The port is read while the server still exists. After the reset nothing listens there, and
    // the login answer points the client at it.
    const int port = im->port();
    im.reset();
    cms.script(11000, 201, loginReply(port));
    client->UsrMngr()->LoginByPassword();
    // A connection that never opened is a connection failure, not an unanswered request.
    EXPECT_EQ(loginResult(), Orvan::CONNECT_TIMEOUT);
    EXPECT_TRUE(eventually([this] { return state() == 0; }));
    // The state changes on the loop's report, before the loop thread itself ends.
    EXPECT_TRUE(eventually([] { return IMClient::Instance()->IsLoopStopped(); }));
    // Counted after the loop has stopped, so no later attempt can add a second result. There is no
    // offline event either, since a session that never opened cannot be lost.
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 1u);
    EXPECT_TRUE(client->events(OrvanEvent::SESSION_OFFLINE).empty());
}

TEST_F(UserMngrSessionTest, damagedAccountDatabaseIsSetAsideAndTheClientSignsInOnTheSameStart)
{
    // The first client has the database in use, so it is destroyed before the file is overwritten.
    // The new one must then start on the damaged file.
    client.reset();
    const std::string junk(8192, '\x77');
    ovtest::writeFile(folders.dataFolder() + "/1000.db3", junk);
    client = std::make_unique<RecordingClient>(TestPaths());
    ASSERT_TRUE(client->Init(1, 2, 3));
    client->SetAccount("13800000000");
    client->SetPassword("secret");
    login();
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folders.dataFolder())) {
        const std::string name = entry.path().filename().string();
        // The dot at the end of the prefix leaves out 1000.db3 itself, the fresh database, and
        // finds just the copy set aside.
        if (name.rfind("1000.db3.", 0) == 0)
            aside.push_back(entry.path().string());
    }
    ASSERT_EQ(1u, aside.size());
    // The damaged file has to be kept byte for byte, not deleted or repaired in place.
    EXPECT_EQ(junk, ovtest::readFile(aside[0]));
    Orvan::AccountInfo account;
    EXPECT_TRUE(client->DataModel()->GetAppDB().GetAccountByMobile("13800000000", account));
    EXPECT_EQ(kUid, account.uid);
}

TEST_F(UserMngrSessionTest, droppedConnectionGoesOfflineAndLogsInAgain)
{
    login();
    im->closeSocket();
    ASSERT_TRUE(client->waitFor(OrvanEvent::SESSION_OFFLINE, 1, 10000));
    EXPECT_EQ(offlineReasons(), std::vector<int>{Orvan::OFFLINE_OTHER});
    EXPECT_EQ(loginResult(2), Orvan::OK);
    EXPECT_TRUE(eventually([this] { return state() == 4; }));
    // Two IM logins against one management login: the session signs in again with the passport it
    // holds and does not ask for a new one.
    EXPECT_EQ(im->receivedNamed("iq", "user").size(), 2u);
    EXPECT_EQ(cms.requestsOf(11000, 201).size(), 1u);
}

// One way to lose the connection. The member is a plain function pointer, so its lambdas cannot
// capture; the networkLost case works through the global flag instead.
struct DropCase {
    const char* name;
    void (*drop)(FakeImServer& im);
};

class UserMngrSessionDropTest : public UserMngrSessionTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(UserMngrSessionDropTest, reauthenticationRepeatsTheAfterLoginRequests)
{
    g_networkUp = true;
    login();
    // Both requests of the first sign-in are awaited before the drop, so that a count of two
    // further down proves a repetition and not a late first arrival.
    ASSERT_TRUE(eventually([this] { return im->receivedNamed("iq", "offline").size() == 1; }));
    ASSERT_TRUE(eventually([this] { return im->receivedNamed("iq", "alert").size() == 1; }));
    // From here on the server answers with a later date than the one from SetUp. The login time
    // checked at the end shows that the second sign-in was taken up too.
    im->onLogin([this](const XmlElement& e) {
        return im->replyTo(e, "result", "<action><date>1700000009999</date></action>");
    });
    IMClientSettings s = fastSettings();
    s.networkCheck = [] { return g_networkUp.load(); };
    IMClient::Instance()->SetSettings(s);
    GetParam().drop(*im);
    ASSERT_TRUE(client->waitFor(OrvanEvent::SESSION_OFFLINE, 1, 10000));
    // Brings the network back in the networkLost case and changes nothing in the other two. It
    // comes after the offline event, since an earlier return could hide the loss from the session.
    g_networkUp = true;
    ASSERT_EQ(loginResult(2), Orvan::OK);
    // Messages sent while the client was away are only fetched by a new offline-list request.
    EXPECT_TRUE(eventually([this] { return im->receivedNamed("iq", "offline").size() == 2; }));
    EXPECT_TRUE(eventually([this] { return im->receivedNamed("iq", "alert").size() == 2; }));
    if (client->GetLiteWorkMdl()) {
        EXPECT_EQ(client->LwMgr()->LastLogin().logins, 2);
    }
    EXPECT_EQ(client->DataModel()->GetLoginTime(), 1700000009999LL);
    EXPECT_EQ(state(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, UserMngrSessionDropTest,
    ::testing::Values(DropCase{"closedSocket", [](FakeImServer& im) { im.closeSocket(); }},
                      // "</stream:stream>", then the socket closes: nobody asked for it.
                      DropCase{"streamEndedCleanly", [](FakeImServer& im) { im.endStream(); }},
                      DropCase{"networkLost", [](FakeImServer&) { g_networkUp = false; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserMngrSessionTest, reconnectingToAnUnreachableServerKeepsTrying)
{
    login();
    im.reset();
    // Every failed attempt of the watchdog is one more loss of the session.
    EXPECT_TRUE(client->waitFor(OrvanEvent::SESSION_OFFLINE, 3, 10000));
    EXPECT_TRUE(IMClient::Instance()->IsAutoReconnect());
    // Attempts the session makes by itself raise offline events but no login result, so the count
    // stays at the first sign-in's.
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 1u);
    EXPECT_EQ(state(), 5);
}

// The server refuses the passport of a session that logs in again by itself, as
// one that forgot its tokens in a restart does.
struct TokenRefusalCase {
    const char* name;
    const char* password;               // held by the client; empty: none
    std::vector<ovtest::HttpReply> cms; // answers to the password logins that follow
    Orvan::ERROR_CODE secondResult;     // the login result after the refusal
    bool reconnects;
    int notices; // offline events that the sign-in is no longer taken
};

class UserMngrSessionTokenTest : public UserMngrSessionTest,
                                 public ::testing::WithParamInterface<TokenRefusalCase> {};

TEST_P(UserMngrSessionTokenTest, refusedPassportIsRenewedWithThePasswordOrTheUserSignsInAgain)
{
    const TokenRefusalCase& c = GetParam();
    login();
    // Set after the first sign-in, which needs the real password. What is held now decides whether
    // a refused passport can be renewed.
    client->SetPassword(c.password);
    // The scripted answers are given in turn, so the renewed passport comes last, after any
    // failures listed in the case.
    std::vector<ovtest::HttpReply> answers = c.cms;
    if (c.reconnects)
        answers.push_back(loginReply(im->port(), "TOKEN-RENEWED"));
    cms.script(11000, 201, answers);
    // Installed once the first sign-in is through, this makes the server refuse the old token and
    // accept the renewed one. An ordinary reconnection therefore fails, and only a fresh
    // management login can lead back.
    im->setLoginCheck([](const XmlElement& e) {
        const XmlElement* digest = e.find("action/digest");
        return digest && digest->text.find("TOKEN-RENEWED") != std::string::npos;
    });
    im->closeSocket();
    EXPECT_EQ(loginResult(2), c.secondResult);
    if (c.reconnects) {
        EXPECT_TRUE(eventually([this] { return state() == 4; }));
        EXPECT_TRUE(IMClient::Instance()->IsAutoReconnect());
        // The first sign-in, the failed answers and the successful renewal: 1 + 0 + 1 = 2 in the
        // plain case, and 1 + 2 + 1 = 4 when two 502 pages come first.
        EXPECT_EQ(cms.requestsOf(11000, 201).size(), 1 + c.cms.size() + 1);
    }
    const auto offline = offlineReasons();
    EXPECT_EQ(std::count(offline.begin(), offline.end(), Orvan::OFFLINE_PASSPORT_INVALID), c.notices);
    if (c.reconnects)
        return;
    EXPECT_TRUE(eventually([] { return !IMClient::Instance()->IsAutoReconnect(); }));
    // The attempts made so far are noted and the session is then given time for more. An unchanged
    // count shows that it has given up and does not repeat a passport the server refuses.
    const size_t attempts = im->receivedNamed("iq", "user").size();
    sitOutChecks();
    EXPECT_EQ(im->receivedNamed("iq", "user").size(), attempts);
    EXPECT_EQ(state(), 5);
}

// A 502 page says nothing about the password, so the renewal is tried again until the server
// answers. A refused password or an unknown user is final, and so is having no password to renew
// with: reconnecting then ends.
INSTANTIATE_TEST_SUITE_P(
    Refusals, UserMngrSessionTokenTest,
    ::testing::Values(TokenRefusalCase{"renewedWithThePassword", "secret", {}, Orvan::OK, true, 0},
                      TokenRefusalCase{"renewedOnceTheManagementServerAnswers",
                                       "secret",
                                       {FakeCmsServer::Html(502), FakeCmsServer::Html(502)},
                                       Orvan::OK,
                                       true,
                                       0},
                      TokenRefusalCase{"withoutPassword", "", {}, Orvan::IM_AUTH_FAILED, false, 1},
                      // The login result asks for the password; no notice besides.
                      TokenRefusalCase{"passwordNoLongerTaken",
                                       "secret",
                                       {FakeCmsServer::Refusal(-22004, "refused")},
                                       Orvan::CMS_PASSWORD_WRONG,
                                       false,
                                       0},
                      TokenRefusalCase{"accountGone",
                                       "secret",
                                       {FakeCmsServer::Refusal(-21001, "no such user")},
                                       Orvan::CMS_MOBILE_NOT_USER,
                                       false,
                                       1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserMngrSessionTest, streamConflictGoesOfflineWithoutReconnecting)
{
    login();
    im->endStream("<error code='421' description='Connect conflict'/>");
    ASSERT_TRUE(client->waitFor(OrvanEvent::SESSION_OFFLINE, 1, 10000));
    EXPECT_EQ(offlineReasons().front(), Orvan::OFFLINE_CONNECT_CONFLICT);
    // The network counts as up during these checks, so a reconnection would have shown up as a
    // second IM login. Two clients on one account would otherwise keep pushing each other off.
    sitOutChecks();
    EXPECT_EQ(im->receivedNamed("iq", "user").size(), 1u);
    EXPECT_FALSE(IMClient::Instance()->IsAutoReconnect());
    EXPECT_NE(state(), 4);
}

TEST_F(UserMngrSessionTest, loginStartedOnTheConflictReportGoesOut)
{
    // As the offline notice's "sign in again": the report already finds the
    // session offline, so the new login is not taken for one under way.
    auto signedInAgain = std::make_shared<std::atomic<bool>>(false);
    // The flag lets just the first offline event start a login, since exchange returns the value
    // held before. It is shared and captured by value because the client, and with it this
    // handler, lives until TearDown, after the test's locals are gone.
    client->onEvent = [this, signedInAgain](const OrvanEvent& event) {
        if (event.Type() == OrvanEvent::SESSION_OFFLINE && !signedInAgain->exchange(true))
            client->UsrMngr()->LoginByPassword();
    };
    login();
    cms.script(11000, 201, loginReply(im->port()));
    im->endStream("<error code='421' description='Connect conflict'/>");
    ASSERT_TRUE(client->waitFor(OrvanEvent::SESSION_OFFLINE, 1, 10000));
    EXPECT_TRUE(eventually([this] { return cms.requestsOf(11000, 201).size() == 2; }));
    // Its result comes before the client goes.
    client->waitFor(OrvanEvent::LOGIN_RESULT, 2, 10000);
}

// "Online" while the lost session reconnects by itself: the sign-in is left to
// that session, which shows offline until it is back and then asks for the
// offline list as at any login.
TEST_F(UserMngrSessionTest, loginWhileTheLostSessionReconnectsIsLeftToIt)
{
    ASSERT_NO_FATAL_FAILURE(loseTheConnectionOffTheNetwork());
    // Neither call may change the state or send a request; the single management login counted
    // below is the one from the beginning.
    for (int twice = 0; twice < 2; ++twice) {
        client->UsrMngr()->LoginByPassword();
        EXPECT_EQ(state(), 5);
    }
    EXPECT_EQ(cms.requestsOf(11000, 201).size(), 1u);
    // With the network back, the session signs in by itself and raises the second result. Two
    // results in total show that the two calls above raised none.
    g_networkUp = true;
    EXPECT_EQ(loginResult(2), Orvan::OK);
    EXPECT_TRUE(eventually([this] { return state() == 4; }));
    // Asked again at the session's own sign-in.
    EXPECT_TRUE(eventually([this] { return im->receivedNamed("iq", "offline").size() >= 2; }));
    EXPECT_EQ(client->events(OrvanEvent::LOGIN_RESULT).size(), 2u);
    EXPECT_EQ(cms.requestsOf(11000, 201).size(), 1u);
}

// A management login that fails while the lost session reconnects by itself
// (its answer met the session on its way back) leaves the account offline, as
// the session is, and the session's own sign-in still completes it.
TEST_F(UserMngrSessionTest, failedManagementLoginLeavesAReconnectingSessionOffline)
{
    ASSERT_NO_FATAL_FAILURE(loseTheConnectionOffTheNetwork());
    // Puts the client where it would be while waiting for the management server, although the
    // session is reconnecting; the failed answer is then handed in directly.
    client->DataModel()->SetLoginState(1);
    auto* failed = new CMSLoginData();
    failed->transport_code = 7;
    client->UsrMngr()->HandleData(*failed);
    // A failed login normally ends at 0. Here it must be 5, because the session is still on its
    // way back and its own sign-in has to be accepted.
    EXPECT_EQ(state(), 5);
    EXPECT_NE(loginResult(2), Orvan::OK);
    g_networkUp = true;
    // The third result: the first came from the original sign-in, the second from the failed
    // management login, and this one from the session itself.
    EXPECT_EQ(loginResult(3), Orvan::OK);
    EXPECT_TRUE(eventually([this] { return state() == 4; }));
}

TEST_F(UserMngrSessionTest, logoutKeepingTheAccountSkipsTheFriendLoadOnTheNextLogin)
{
    login();
    client->UsrMngr()->Logout(true);
    // Logging out with true keeps the account and ends in state 5; with false, as further down, it
    // ends in 0 and the account no longer counts as signed in. The session's loop has stopped by
    // the time Logout returns.
    EXPECT_EQ(state(), 5);
    EXPECT_TRUE(IMClient::Instance()->IsLoopStopped());
    client->UsrMngr()->LoginByPassword();
    EXPECT_EQ(loginResult(2), Orvan::OK);
    client->UsrMngr()->Logout(false);
    EXPECT_EQ(state(), 0);
    EXPECT_FALSE(client->IsAnotherLogined("13800000000"));
}

// The logged-out session's report of its end may be dispatched late, while
// the next login still waits for the management server: it is not that login's.
TEST_F(UserMngrSessionTest, reportOfTheLoggedOutSessionDoesNotEndTheNextLogin)
{
    login();
    client->UsrMngr()->Logout(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> asked{false};
    const ovtest::HttpReply reply = loginReply(im->port());
    // Holds the management answer back until the promise is fulfilled. The wait has a limit, so a
    // test that stops early does not leave the server blocked for good.
    cms.respond(11000, 201, [&asked, released, reply](const Json::Value&) {
        asked = true;
        released.wait_for(ovtest::scaled(std::chrono::seconds(10)));
        return reply;
    });
    client->UsrMngr()->LoginByPassword();
    // The new login must really be waiting at the server before the late report is handed in, or
    // the report would not meet it in that step.
    ASSERT_TRUE(eventually([&asked] { return asked.load(); }));
    IMConnectData late(-3, "Local net is unavailable.", false);
    client->UsrMngr()->HandleIMData(&late);
    release.set_value();
    EXPECT_EQ(loginResult(2), Orvan::OK);
    // Two results, one for each sign-in: the late report must neither end the second login nor
    // raise a result in its name.
    EXPECT_EQ(client->events(OrvanEvent::LOGIN_RESULT).size(), 2u);
    EXPECT_TRUE(eventually([this] { return state() == 4; }));
}

TEST_F(UserMngrSessionTest, cancelDuringAuthenticationWaitsForTheLoopBeforeANewLogin)
{
    im->onLogin([](const XmlElement&) { return std::string(); });
    client->UsrMngr()->LoginByPassword();
    // The login request has reached the server and gets no answer, so the cancel is sure to fall
    // into the authentication step.
    ASSERT_TRUE(eventually([this] { return im->receivedNamed("iq", "user").size() == 1; }));
    client->UsrMngr()->CancelLogin();
    EXPECT_TRUE(IMClient::Instance()->IsLoopStopped());
    // The stopped session's report turns the cancelled state back to idle.
    EXPECT_TRUE(eventually([this] { return state() == 0; }));
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 0u);
    // Gives the server its normal answer back, as the handler above would let the next login go
    // unanswered too.
    im->onLogin([this](const XmlElement& e) {
        return im->replyTo(e, "result", "<action><date>1700000000123</date></action>");
    });
    client->UsrMngr()->LoginByPassword();
    // This is the first result of the test, because the cancelled login raised none.
    EXPECT_EQ(loginResult(), Orvan::OK);
}

// A sign-out while a sign-in waits on a server that holds its answer (the
// management server's or the IM server's), as the main window's 切换账号
// makes it: the sign-out returns without waiting for the server, the session
// is stopped, and the answer released afterwards signs nobody in.
struct HeldSignInCase {
    const char* name;
    bool atImLogin;     // else at the management server's answer
    bool accountClosed; // closed after the sign-out, as a switch of account does
};

class UserMngrSignOutDuringSignInTest : public UserMngrSessionTest,
                                        public ::testing::WithParamInterface<HeldSignInCase> {};

TEST_P(UserMngrSignOutDuringSignInTest, theSignInEndsAndNobodyIsSignedInWhenTheAnswerComes)
{
    const HeldSignInCase c = GetParam();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    // Marks that the request has arrived, then blocks the server's answer. The limit of 20 seconds
    // is longer than the 10 that the check on the sign-out allows, so a sign-out that depends on
    // the answer is caught before the hold runs out.
    const auto hold = [&held, released] {
        held = true;
        released.wait_for(ovtest::scaled(std::chrono::seconds(20)));
    };
    if (c.atImLogin) {
        im->onLogin([this, hold](const XmlElement& e) {
            hold();
            return im->replyTo(e, "result", "<action><date>1700000000123</date></action>");
        });
    } else {
        const ovtest::HttpReply reply = loginReply(im->port());
        cms.respond(11000, 201, [hold, reply](const Json::Value&) {
            hold();
            return reply;
        });
    }
    client->UsrMngr()->LoginByPassword();
    ASSERT_TRUE(eventually([&held] { return held.load(); }));

    // The sign-out runs on a thread of its own, so the test can see whether it returns while the
    // answer is still held; called directly, a blocked Logout would block the test with it.
    std::future<void> signedOut =
        std::async(std::launch::async, [this] { client->UsrMngr()->Logout(false); });
    EXPECT_TRUE(eventually([&] {
        return signedOut.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "the sign-out waits for the server";
    // Needed even if the expectation above has failed: the checks that follow assume a finished
    // sign-out.
    signedOut.wait();
    EXPECT_TRUE(IMClient::Instance()->IsLoopStopped());
    if (c.accountClosed)
        client->CloseAccount();
    if (c.atImLogin) {
        release.set_value();
        // Long enough for a session still set to reconnect to have started again.
        ASSERT_NO_FATAL_FAILURE(sitOutChecks());
    } else {
        // The capture starts before the answer is released, or the line about the cancelled login
        // could be written before anyone listens. Waiting for that line also makes sure the answer
        // has been dealt with before the final checks.
        cmstest::LogCapture log;
        release.set_value();
        const bool takenUp =
            eventually([&log] { return log.peek().find("Login Canceled.") != std::string::npos; });
        const std::string lines = log.take();
        EXPECT_TRUE(takenUp) << "the answer went on with the sign-in:\n" << lines;
    }
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(IMClient::Instance()->IsLoopStopped());
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 0u);
    // Held at the IM server, the one login request had already arrived before the sign-out. Held
    // at the management server, the sign-in had not got that far and must not do so afterwards.
    EXPECT_EQ(im->receivedNamed("iq", "user").size(), c.atImLogin ? 1u : 0u);
    EXPECT_FALSE(im->online(std::to_string(kUid)));
}

// Both places where an answer can be held, each with the account left open and with it closed.
INSTANTIATE_TEST_SUITE_P(Steps, UserMngrSignOutDuringSignInTest,
                         ::testing::Values(HeldSignInCase{"atTheManagementAnswer", false, false},
                                           HeldSignInCase{"atTheManagementAnswerAccountClosed", false, true},
                                           HeldSignInCase{"atTheImLogin", true, false},
                                           HeldSignInCase{"atTheImLoginAccountClosed", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cancel that comes while the management answer is being taken up, between
// two of its steps: the answer names another user than the one still held by a
// write in progress, so the sign-in waits for that write after its first step.
TEST_F(UserMngrSessionTest, aCancelBetweenTheSignInsStepsEndsIt)
{
    login();
    client->UsrMngr()->Logout(true);
    // Keeps the earlier session object alive, as the write below holds just a plain pointer to it
    // while the client moves on to another account.
    const std::shared_ptr<AccountSession> previous = client->DataModel()->CurrentSession();
    ASSERT_TRUE(previous);
    // Stands for a write in progress on the earlier account. It sits in a unique_ptr so that the
    // test can end it at a chosen moment.
    auto writing = std::make_unique<AccountSession::Use>(previous.get());
    ASSERT_TRUE(*writing);
    const size_t imLogins = im->receivedNamed("iq", "user").size();
    // The answer names user 10087 in place of 10086, so the client has to change accounts and for
    // that must wait until the write has ended.
    cms.script(11000, 201, loginReply(im->port(), "TOKEN-2", kUid + 1));
    client->UsrMngr()->LoginByPassword();
    // State 2 means that the answer has been accepted and the sign-in now waits for the write, so
    // the cancel falls between two steps.
    ASSERT_TRUE(eventually([this] { return state() == 2; })) << "the answer was not taken up";
    client->UsrMngr()->CancelLogin();
    cmstest::LogCapture log;
    // Ends the write and lets the sign-in go on. It must notice the cancel at its next step, and
    // the log is already being captured when it does.
    writing.reset();
    const bool ended =
        eventually([&log] { return log.peek().find("Login Canceled.") != std::string::npos; });
    const std::string lines = log.take();
    EXPECT_TRUE(ended) << "the sign-in went on after the cancel:\n" << lines;
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(IMClient::Instance()->IsLoopStopped());
    EXPECT_EQ(im->receivedNamed("iq", "user").size(), imLogins);
    EXPECT_FALSE(im->online(std::to_string(kUid + 1)));
    // The one result is that of the sign-in at the beginning.
    EXPECT_EQ(client->count(OrvanEvent::LOGIN_RESULT), 1u);
}

TEST_F(UserMngrSessionTest, profileRequestsGoToTheProfileService)
{
    login();
    client->UsrMngr()->SetMySignature("hello");
    client->UsrMngr()->ClearFriendInviteList();
    client->UsrMngr()->GetUserStatus(7);
    // The status request is the last of the three calls, so once it has arrived the other two are
    // looked up without a wait.
    ASSERT_TRUE(eventually([this] { return im->receivedNamed("iq", "status").size() == 1; }));
    const auto updates = im->receivedNamed("iq", "user");
    // The IM login is a user request too, so at least two are expected and the signature change is
    // the last of them.
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates.back().attr("to"), IMDomain::Profile());
    EXPECT_NE(updates.back().find("action/signature"), nullptr);
    EXPECT_EQ(im->receivedNamed("iq", "pending.roster").size(), 1u);
}

TEST_F(UserMngrSessionTest, uploadedAvatarUrlGoesToTheProfileServiceAndItsReplyRaisesTheResult)
{
    ovtest::FakeHttpServer web;
    ovtest::HttpReply url;
    url.body = "http://files.test/avatar/10086.png";
    web.enqueue(url);
    // Lets the server confirm a profile change; the photo result awaited below is raised by this
    // reply and not by the upload.
    im->onAction("user", "update", [this](const XmlElement& e) { return im->replyTo(e, "result", ""); });
    login();
    // Set after the sign-in, because the login answer names a file server of its own and would
    // replace this one.
    client->SetFileServer(web.url(""));
    const std::string picture = folders.documents.file("me.png");
    ovtest::writeFile(picture, "PNGDATA");
    client->UsrMngr()->SetMyPhoto(picture);
    ASSERT_TRUE(client->waitFor(OrvanEvent::SET_PHOTO_RESULT, 1, 10000));
    EXPECT_EQ(client->count(OrvanEvent::SET_SIGNATURE_RESULT), 0u);
    const auto updates = im->receivedNamed("iq", "user");
    ASSERT_FALSE(updates.empty());
    const XmlElement* avatar = updates.back().find("action/avatar");
    // The address returned by the upload is what gets passed on to the IM server, not the path of
    // the local file.
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->text, "http://files.test/avatar/10086.png");
    EXPECT_EQ(web.requests().at(0).target, "/upload/upload.do?type=avatar&uid=10086");
}

TEST_F(UserMngrSessionTest, rosterReplyFromTheServerAddsTheFriends)
{
    const std::string domain = IMDomain::Service();
    im->onAction("roster", "list", [this, domain](const XmlElement& e) {
        return im->replyTo(e, "result",
                           "<action class='roster' method='list'><version>3</version><list>"
                           "<object><jid>7@" +
                               domain +
                               "</jid><name>Ann</name><avatar></avatar><signature>hi</signature></object>"
                               "</list></action>");
    });
    login();
    client->UsrMngr()->UpdateFriendList();
    ASSERT_TRUE(client->waitFor(OrvanEvent::FRIEND_CHANGED, 1, 10000));
    const auto friends = client->UsrMngr()->GetFriendList();
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0].uid, 7u);
    EXPECT_EQ(friends[0].name, "Ann");
    EXPECT_EQ(friends[0].signature, "hi");
    // The first request names version 0, as no friend list has been received yet; the answer above
    // carries version 3.
    EXPECT_EQ(im->receivedNamed("iq", "roster").at(0).find("action/version")->text, "0");
}

TEST_F(UserMngrSessionTest, loginWithoutImAllocationUsesTheServerGivenBefore)
{
    login();
    client->UsrMngr()->Logout(false);
    // This answer brings a new passport but an empty server list. The IM login must still reach
    // the same fake server, and the file server must stay as the first sign-in set it.
    cms.script(
        11000, 201,
        FakeCmsServer::Json(R"({"passport":{"uid":10086,"token":"T2","expires":1},"userinfo":{"uid":10086,)"
                            R"("realname":"Me","sex":1,"telphone":"","email":"","birthday":"","fav":"",)"
                            R"("remark":""},"provisioninfo":{"allocations":[]}})"));
    client->UsrMngr()->LoginByPassword();
    EXPECT_EQ(loginResult(2), Orvan::OK);
    // The second IM login arrived at the fake server although its port was not named again, so the
    // client had kept it across the logout.
    EXPECT_EQ(im->receivedNamed("iq", "user").size(), 2u);
    EXPECT_EQ(client->GetToken(), "T2");
    EXPECT_EQ(client->FileServerUrl(), "https://files2.test:9443");
}

} // namespace

} // namespace
} // namespace user_mngr_session_test
