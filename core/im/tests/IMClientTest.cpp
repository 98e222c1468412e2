/*
 * Takes a client through its whole session against a fake IM server: the state before any start,
 * sign-in and the ways it fails, requests and their answers, and stopping. Handlers report into
 * the Recorder, where category 10000 carries session events, with sub-type 1 for the result of a
 * login and sub-type 0 for the connection. Requests come back under their own category, with code
 * -1 when the client itself has to fail them. Server behaviour is set through callbacks before the
 * step that triggers it, and a callback that returns an empty string leaves the stanza unanswered.
 */
#include "IMClientFixture.h"
#include "testing/TestTime.h"

#include "core/im/CppStanza.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/im/IMUserRecords.h"
#include "testing/LogReader.h"
#include "testing/StdoutCapture.h"
#include "testing/net/LoopbackAcceptor.h"

#include "common/util/OHelperNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace im_client_test {

namespace {

using namespace imclienttest;

class IMClientTest : public IMClientFixture {};

TEST_F(IMClientTest, beforeAnyStartNothingRunsAndNothingIsSent)
{
    EXPECT_EQ(IMClient::Instance(), client);
    EXPECT_TRUE(client->IsLoopStopped());
    EXPECT_EQ(IMClient::GetXmppContext(), nullptr);
    EXPECT_FALSE(IMClient::NewIqStanza());
    // With no context there is nothing to write to, so both calls must return without effect and
    // without opening a connection.
    client->SendPresence(true);
    client->SendPing();
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(IMClientTest, theServerSetForTheSessionIsTheNetworkProbesImHost)
{
    // No route to the public hosts, as in a closed deployment: the IM
    // server answering is what keeps the network usable.
    OHelper::NetworkProbeHosts probes = OHelper::GetNetworkProbeHosts();
    // The probe hosts are shared by the whole process, so the original set is kept and put back at
    // the end.
    const OHelper::NetworkProbeHosts saved = probes;
    EXPECT_EQ(probes.imHost.host, "127.0.0.1");
    EXPECT_EQ(probes.imHost.port, server->port());
    // Nothing listens on this port, so each web probe fails and a usable network can come from the
    // IM host alone.
    const int closed = ovtest::unusedLoopbackPort();
    for (auto& web : probes.webHosts)
        web = {"127.0.0.1", closed};
    OHelper::SetNetworkProbeHosts(probes);
    ovtest::StdoutCapture capture;
    // EXPECT and not ASSERT: a failure here must not skip the restoring call below.
    EXPECT_TRUE(CheckNetworkConnected());
    OHelper::SetNetworkProbeHosts(saved);
}

TEST_F(IMClientTest, loginSendsThePassportAndReportsTheServerDate)
{
    CMSData::passport_t passport{10086, kToken, 1800000000000ULL};
    ASSERT_TRUE(client->Start(passport));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, 0);
    EXPECT_EQ(auth.date, 1700000000000ULL);
    EXPECT_TRUE(client->IsAutoReconnect());
    auto logins = server->receivedNamed("iq", "user");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].attr("to"), "sso." + d);
    const XmlElement* digest = logins[0].find("action/digest");
    ASSERT_NE(digest, nullptr);
    // The digest is compared as text, so the spaces around the colons are part of what is
    // expected. A change of the JSON writer's layout fails here even when the values are right.
    EXPECT_NE(digest->text.find("\"token\" : \"" + std::string(kToken) + "\""), std::string::npos);
    EXPECT_NE(digest->text.find("\"uid\" : 10086"), std::string::npos);
    EXPECT_NE(digest->text.find("\"expires\" : 1800000000000"), std::string::npos);
    EXPECT_EQ(logins[0].find("action/username")->text, "10086");
    EXPECT_EQ(logins[0].find("action/resource")->text.rfind("pc_", 0), 0u);
    auto lines = logLines();
    // The first check proves that sent stanzas are logged at all; without it the absence of the
    // token in the second would prove nothing.
    EXPECT_TRUE(ovtest::logHasLine(lines, {"on_sent"}));
    EXPECT_FALSE(ovtest::logHasLine(lines, {kToken}));
}

TEST_F(IMClientTest, refusedLoginReportsTheServerError)
{
    // The server's code and text arrive unchanged in the login result. A refused login also ends
    // the automatic reconnection, so the same passport is not offered again and again.
    server->onLogin([this](const XmlElement& e) { return server->errorTo(e, 401, "bad passport"); });
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, 401);
    EXPECT_EQ(auth.errorText, "bad passport");
    EXPECT_FALSE(client->IsAutoReconnect());
}

TEST_F(IMClientTest, selfSignedServerGivesLoginResultNamingTheUntrustedCertificate)
{
    FakeImServer::Options o;
    o.domain = d;
    o.cert = std::make_shared<ovtest::TestCa::ServerCert>(s_ca->issue(ovtest::TestCa::Kind::SelfSigned));
    // The new server is built before the old one is destroyed, so it listens on a different port
    // and the client has to be pointed at it again.
    server = std::make_unique<FakeImServer>(o);
    client->SetServer("127.0.0.1", server->port());
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, kToken, 1}));
    Seen auth;
    // The failed handshake is reported as a login result, sub-type 1, and not as a lost
    // connection.
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, -1);
    // Matched as a prefix that stops after "(self", so the rest of the certificate library's
    // wording is free to differ.
    EXPECT_EQ(auth.errorText.rfind("TLS handshake failed: certificate not trusted (self", 0), 0u)
        << auth.errorText;
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"on_authenticated", "certificate not trusted"}));
    EXPECT_FALSE(ovtest::logHasLine(logLines(), {kToken}));
}

TEST_F(IMClientTest, unansweredLoginTimesOut)
{
    IMClientSettings s = fastSettings();
    s.authTimeoutMs = 200;
    client->SetSettings(s);
    // The server accepts the connection but leaves the login without a reply, so the 200 ms limit
    // set above is what ends it. The timedOut flag sets this apart from other failures that also
    // carry -1.
    server->onLogin([](const XmlElement&) { return std::string(); });
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, -1);
    EXPECT_TRUE(auth.timedOut);
}

TEST_F(IMClientTest, unreachableServerIsAConnectionFailureNotAnUnansweredLogin)
{
    // Destroying the server closes its port, so the connection attempt itself fails. That must
    // show up as sub-type 0 without timedOut, because no login was ever sent that could have gone
    // unanswered.
    server.reset();
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    Seen report;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 0), &report));
    EXPECT_EQ(report.errorCode, -1);
    EXPECT_FALSE(report.timedOut);
    client->Stop(false);
    // The counts below are taken once the loop thread has ended, so that no late report can change
    // them.
    client->WaitLoopThread();
    const auto seen = Recorder::all();
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), is(10000, 0)), 1);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), is(10000, 1)), 0);
}

TEST_F(IMClientTest, stopForGoodHandsThePendingRequestsBackFailedAtOnce)
{
    login();
    // Keeps the request pending until the stop.
    server->setAckMessages(false);
    auto* text = new IMTextMsgData;
    text->to = "5@" + d;
    text->type = "chat";
    text->id = "PENDING-AT-STOP";
    const std::string id = text->id;
    client->Send(&handler, text, 15000);
    // The message must have reached the server first. Otherwise the stop would meet a request
    // still waiting to be written, which is a different case.
    ASSERT_TRUE(eventually([&] {
        for (const XmlElement& m : server->receivedNamed("message"))
            if (m.attr("id") == id)
                return true;
        return false;
    }));
    client->Stop(false);
    Seen seen;
    // Long before the request's own time-out.
    ASSERT_TRUE(Recorder::waitFor(is(15000, 1), &seen, 5000));
    // The code alone would also fit a time-out; the text tells that the stop ended the request.
    EXPECT_EQ(seen.errorCode, -1);
    EXPECT_EQ(seen.errorText, "Session ended before the server answered.");
}

TEST_F(IMClientTest, stopAfterLoginReportsTheCleanDisconnect)
{
    login();
    // Counts the log lines of a disconnect with code 0. The log may already hold some, so the test
    // compares the count before and after the stop.
    auto reported = [] {
        auto lines = logLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("on_disconnected\t0") != std::string::npos;
        });
    };
    const auto before = reported();
    client->Stop(false);
    client->WaitLoopThread();
    EXPECT_EQ(reported(), before + 1);
}

TEST_F(IMClientTest, loginWithoutDateAndPresence)
{
    // The reply has no content, so there is no server date to read: the login still succeeds and
    // the date stays 0.
    server->onLogin([this](const XmlElement& e) { return server->replyTo(e, "result", ""); });
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    Seen auth;
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1), &auth));
    EXPECT_EQ(auth.errorCode, 0);
    EXPECT_EQ(auth.date, 0u);
    auto iq = IMClient::NewIqStanza();
    ASSERT_TRUE(iq);
    EXPECT_EQ(iq->AttributeText("from"), "7@" + d);
    // False does not mean offline here: the presence stays "available" and says "away" in its show
    // attribute.
    client->SendPresence(false);
    ASSERT_TRUE(eventually([this] { return !server->receivedNamed("presence").empty(); }));
    const XmlElement presence = server->receivedNamed("presence")[0];
    EXPECT_EQ(presence.attr("type"), "available");
    EXPECT_EQ(presence.attr("show"), "away");
    EXPECT_EQ(presence.attr("id").size(), 32u);
}

TEST_F(IMClientTest, replyReachesTheHandlerOfTheCategory)
{
    // The two objects in the list are what the handler later reports as two rooms. The callback is
    // set before the login so that it is in place when the request arrives.
    server->onAction("room", "list", [this](const XmlElement& e) {
        return server->replyTo(e, "result",
                               "<action><list><object><id>r1</id></object><object><id>r2</id></object>"
                               "</list></action>");
    });
    login();
    auto* list = new IMRoomListData;
    client->Send(&handler, list, 15000);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(14000, 0), &seen));
    EXPECT_EQ(seen.errorCode, 0);
    EXPECT_EQ(seen.rooms, 2u);
    EXPECT_EQ(seen.table, "primary");
}

TEST_F(IMClientTest, replacedRequestIsAnsweredWithMinusOne)
{
    // Only the second request is answered, however soon the first goes out.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // A reply to the first stanza could end the first request before the second takes its place,
    // so call 1 gets an empty string and call 2 a result. The counter is shared with the callback
    // because the server keeps the callback beyond this body.
    server->onAction("room", "list", [this, calls](const XmlElement& e) {
        return ++*calls == 1 ? std::string() : server->replyTo(e, "result", "");
    });
    login();
    auto* first = new IMRoomListData;
    first->id = "SAME";
    first->type = "first";
    auto* second = new IMRoomListData;
    second->id = "SAME";
    // Both requests carry the id SAME, under which replies are matched. Sending the second pushes
    // out the first, which must come back failed instead of vanishing, and ahead of the second's
    // answer.
    client->Send(&handler, first, 15000);
    client->Send(&handler, second, 15000);
    ASSERT_TRUE(eventually([] { return Recorder::all().size() >= 2; }));
    auto seen = Recorder::all();
    EXPECT_EQ(seen[0].errorCode, -1);
    EXPECT_EQ(seen[0].errorText, "Request replaced by another with the same id.");
    EXPECT_EQ(seen[1].errorCode, 0);
    EXPECT_EQ(seen[1].type, "result");
}

TEST_F(IMClientTest, streamErrorConflictStopsReconnecting)
{
    login();
    ASSERT_TRUE(client->IsAutoReconnect());
    // A conflict at stream level ends the session for good, whereas the same code in a message
    // without a request is ignored.
    server->endStream("<error code='421' description='Connect conflict'/>");
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.errorCode == 421; }, &seen));
    EXPECT_EQ(seen.subType, 0);
    EXPECT_EQ(seen.errorText, "Connect conflict");
    EXPECT_FALSE(client->IsAutoReconnect());
}

// A start while a session runs, logged in or still signing in, is refused at
// once and leaves that session as it was; once it is stopped, a start works.
class IMClientLiveStartTest : public IMClientFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(IMClientLiveStartTest, startWhileASessionRunsIsRefusedAtOnce)
{
    const bool loggedIn = GetParam();
    if (loggedIn) {
        login();
    } else {
        // With the login unanswered, the session stays in the middle of signing in. The wait below
        // makes sure it has really got that far before the second start.
        server->onLogin([](const XmlElement&) { return std::string(); });
        ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
        ASSERT_TRUE(eventually([this] { return !server->receivedNamed("iq", "user").empty(); }));
    }
    // Started on another thread so that the time it takes can be measured against a limit.
    auto again = std::async(std::launch::async, [] { return client->Start(CMSData::passport_t{8, "y", 1}); });
    // Far below the session's own limits, which a wait for it would sit out.
    ASSERT_EQ(again.wait_for(ovtest::scaled(std::chrono::milliseconds(2000))), std::future_status::ready);
    EXPECT_FALSE(again.get());
    // Still one connection: the refused start did not open a second.
    EXPECT_EQ(server->connections(), 1);
    if (loggedIn) {
        EXPECT_TRUE(client->IsConnected());
        // IsConnected() alone would not show that the session still works, so a message has to
        // make the round trip.
        auto* text = new IMTextMsgData;
        text->id = "STILL-THERE";
        text->to = "5@" + d;
        text->type = "chat";
        client->Send(&handler, text, 15000);
        Seen ack;
        ASSERT_TRUE(Recorder::waitFor(is(15000, 1), &ack));
        EXPECT_EQ(ack.errorCode, 0);
    }
    client->Stop(false);
    // No wait for the loop thread comes between the stop and this start, so the start has to cope
    // with a session that is just ending.
    EXPECT_TRUE(client->Start(CMSData::passport_t{8, "y", 1}));
}

INSTANTIATE_TEST_SUITE_P(IMClientTest, IMClientLiveStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "loggedIn" : "signingIn");
                         });

TEST_F(IMClientTest, resultsOfRequestsSurviveADisconnect)
{
    std::promise<void> release;
    // Shared, because the hook may run for more than one record and each run has to be able to
    // wait on the same release.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocked{false};
    // The dispatch thread is held in a handler while the queue is cleared.
    Recorder::setHook([&](const Seen& s) {
        if (s.category == 20000) {
            blocked = true;
            released.wait();
        }
    });
    auto* list = new IMGrpReadList;
    list->room = "r@conference." + d;
    client->Send(&handler, list, 15000);
    ASSERT_TRUE(eventually([&] { return blocked.load(); }));
    auto* text = new IMTextMsgData;
    text->type = "chat";
    client->Send(&handler, text, 15000);
    // Must come before the release, while the text's result is still in the queue; otherwise there
    // would be nothing for the disconnect to lose.
    client->Disconnect();
    release.set_value();
    Seen seen;
    EXPECT_TRUE(Recorder::waitFor(is(15000, 1), &seen));
    EXPECT_EQ(seen.errorCode, -1);
    // The hook refers to locals of this test and has to be removed before they go out of scope.
    Recorder::setHook(nullptr);
}

// A request that cannot be answered still comes back to its category's
// handlers, with -1 and the reason.
struct FailureCase {
    const char* label;
    bool loggedIn;
    std::string repliedClass; // the server answers this action with an empty result
    std::string repliedMethod;
    // A factory, so that the record is allocated when its case runs. The test hands it to Send()
    // and does not delete it.
    std::function<IMData*()> make;
    int timeoutMs;
    int category;
    int subType;
    std::string errorText;
    std::vector<std::string> logLine; // pieces of a line left in the log; empty: none looked for
};

class IMClientRequestFailureTest : public IMClientFixture,
                                   public ::testing::WithParamInterface<FailureCase> {};

TEST_P(IMClientRequestFailureTest, requestComesBackWithMinusOne)
{
    const FailureCase& c = GetParam();
    // An empty class means that no reply is set up, as in the time-out case.
    if (!c.repliedClass.empty()) {
        server->onAction(c.repliedClass, c.repliedMethod,
                         [this](const XmlElement& e) { return server->replyTo(e, "result", ""); });
    }
    if (c.loggedIn)
        login();
    client->Send(&handler, c.make(), c.timeoutMs);
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(c.category, c.subType), &seen));
    EXPECT_EQ(seen.errorCode, -1);
    EXPECT_EQ(seen.errorText, c.errorText);
    if (!c.logLine.empty()) {
        EXPECT_TRUE(ovtest::logHasLine(logLines(), c.logLine));
    }
}

// Each case fails at a different stage. The first goes out and stays unanswered for its 100 ms.
// The second gets a result without the user's details, which is rejected long before its 15000 ms
// are over. The third is sent without a login and comes back without reaching the server. The
// category and sub-type are those of the request, so the caller's usual handler learns of the
// failure.
INSTANTIATE_TEST_SUITE_P(
    Requests, IMClientRequestFailureTest,
    ::testing::Values(FailureCase{"unansweredRequestTimesOut",
                                  true,
                                  "",
                                  "",
                                  [] { return static_cast<IMData*>(new IMRoomListData); },
                                  100,
                                  14000,
                                  0,
                                  "Wait for server response timeout.",
                                  {}},
                      FailureCase{"replyThatDoesNotParse",
                                  true,
                                  "user",
                                  "detail",
                                  [] {
                                      auto* info = new IMGetUserInfoData;
                                      info->uid = 5;
                                      return static_cast<IMData*>(info);
                                  },
                                  15000,
                                  11000,
                                  1,
                                  "Invalid reply from server.",
                                  {"Parse failed, stanza: "}},
                      FailureCase{"sendWhileDisconnected",
                                  false,
                                  "",
                                  "",
                                  [] {
                                      auto* text = new IMTextMsgData;
                                      text->to = "5@" + d;
                                      text->type = "chat";
                                      return static_cast<IMData*>(text);
                                  },
                                  15000,
                                  15000,
                                  1,
                                  "Not connected to server.",
                                  {}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

} // namespace

} // namespace im_client_test
