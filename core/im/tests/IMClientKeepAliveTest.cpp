#include "IMClientFixture.h"

#include "core/xmpp/XmppCtx.h"
#include "testing/LogReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace imclienttest;

class IMClientKeepAliveTest : public IMClientFixture {};

TEST_F(IMClientKeepAliveTest, serverPingIsAnsweredWithPang)
{
    login();
    server->inject("<iq type='get'><ping/></iq>");
    ASSERT_TRUE(eventually([this] {
        for (const XmlElement& e : server->receivedNamed("iq"))
            if (e.child("pang"))
                return true;
        return false;
    }));
}

TEST_F(IMClientKeepAliveTest, shutdownWakesTheKeepAliveThreadFromALongTick)
{
    IMClientSettings s = fastSettings();
    s.keepAliveTickMs = 10000;
    client->SetSettings(s);
    client->Shutdown();
    std::future<void> joined = std::async(std::launch::async, [] { client->Join(); });
    bool early = joined.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    joined.wait();
    IMClient::Delete();
    createClient();
    EXPECT_TRUE(early);
}

TEST_F(IMClientKeepAliveTest, silentServerIsPingedThenGivenUp)
{
    login();
    server->setAnswerPings(false);
    IMClientSettings s = fastSettings();
    s.silenceLimitMs = 100;
    // Once the watchdog has taken the loop down, the network looks gone from its
    // very next question on, so that no reconnection follows.
    s.networkCheck = [] {
        ++g_checks;
        return XmppCtx_GetLoopState(IMClient::GetXmppContext()) == XMPP_LOOP_RUNNING;
    };
    client->SetSettings(s);
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& x) { return x.category == 10000 && x.errorCode == -1; }, &seen));
    EXPECT_EQ(seen.errorText, "Can't receive response from server overtime.");
    EXPECT_TRUE(seen.timedOut);
    auto pings = [this] {
        size_t n = 0;
        for (const XmlElement& e : server->receivedNamed("iq"))
            n += e.child("ping") && e.attr("id").empty() ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(eventually([&] { return pings() == 3u; }));
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"<iq><ping/></iq>"}));
    EXPECT_EQ(server->connections(), 1);
}

TEST_F(IMClientKeepAliveTest, noPingWhileAutoReconnectIsClear)
{
    server->onLogin([this](const XmlElement& e) { return server->errorTo(e, 401, "no"); });
    IMClientSettings s = fastSettings();
    s.silenceLimitMs = 1;
    client->SetSettings(s);
    ASSERT_TRUE(client->Start(CMSData::passport_t{7, "x", 1}));
    ASSERT_TRUE(Recorder::waitFor(is(10000, 1)));
    ASSERT_TRUE(waitChecks(5));
    for (const XmlElement& e : server->receivedNamed("iq"))
        EXPECT_EQ(e.child("ping"), nullptr);
}

TEST_F(IMClientKeepAliveTest, stopWithReconnectComesBackAndStopWithoutDoesNot)
{
    login();
    client->Stop(true);
    EXPECT_TRUE(client->IsAutoReconnect());
    ASSERT_TRUE(eventually([this] { return server->receivedNamed("iq", "user").size() == 2; }));
    client->Stop(false);
    EXPECT_FALSE(client->IsAutoReconnect());
}

TEST_F(IMClientKeepAliveTest, reconnectsAfterTheServerDropsTheConnection)
{
    login();
    server->closeSocket();
    ASSERT_TRUE(eventually([this] { return server->connections() >= 2; }));
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.subType == 1; }));
    EXPECT_EQ(server->receivedNamed("iq", "user").size(), 2u);
}

TEST_F(IMClientKeepAliveTest, lostNetworkTakesTheSessionDownOnce)
{
    login();
    g_network = false;
    Seen seen;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.errorCode == -3; }, &seen));
    EXPECT_EQ(seen.errorText, "Local net is unavailable.");
    ASSERT_TRUE(waitChecks(5));
    size_t count = 0;
    for (const Seen& s : Recorder::all())
        count += s.errorCode == -3 ? 1 : 0;
    EXPECT_EQ(count, 1u);
}

} // namespace
