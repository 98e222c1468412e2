#include "IMClientFixture.h"
#include "testing/TestTime.h"

#include "common/util/OHelperTime.h"
#include "core/im/IMRoomRecords.h"
#include "core/xmpp/XmppCtx.h"
#include "testing/LogReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace im_client_keep_alive_test {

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
    // The wait below and the tick are scaled alike: the join must not wait
    // for a tick.
    s.keepAliveTickMs = ovtest::scaled(120000);
    client->SetSettings(s);
    client->Shutdown();
    std::future<void> joined = std::async(std::launch::async, [] { client->Join(); });
    // Well within the tick, however loaded the machine.
    bool early = joined.wait_for(ovtest::scaled(std::chrono::seconds(30))) == std::future_status::ready;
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

// A server that stays away is tried again with waits that double from one check
// up to the limit (checks of 20 ms and a limit of 160 ms here).
TEST_F(IMClientKeepAliveTest, reconnectionBacksOffUpToItsLimit)
{
    login();
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> failures;
    Recorder::setHook([&](const Seen& s) {
        if (s.category == 10000 && s.subType == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            failures.push_back(std::chrono::steady_clock::now());
        }
    });
    const auto lost = std::chrono::steady_clock::now();
    server.reset();
    // The loss itself, then one report per failed attempt. Each attempt comes
    // no sooner than the waits before it add up to; a late report (a loaded
    // machine) only comes later.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return failures.size() >= 8;
    }));
    Recorder::setHook(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    const int expected[] = {20, 40, 80, 160, 160, 160};
    int waited = 0;
    for (size_t k = 0; k < 6; ++k) {
        waited += expected[k];
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(failures[k + 2] - lost).count();
        EXPECT_GE(elapsed, waited * 8 / 10) << "attempt " << k + 2;
    }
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

// The monotonic clock moved by a shift the test sets, so that the low 32 bits
// of the tick count wrap while the session runs.
std::atomic<int64_t> g_tickShift{0};

int64_t shiftedTickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + g_tickShift;
}

class IMClientClockWrapTest : public IMClientFixture {
protected:
    void SetUp() override
    {
        IMClientFixture::SetUp();
        static const OHelper::ClockSource clock{nullptr, &shiftedTickMs};
        OHelper::SetClockSource(&clock);
    }
    void TearDown() override
    {
        IMClientFixture::TearDown();
        OHelper::SetClockSource(nullptr);
        g_tickShift = 0;
    }
    // Sets the clock so that its low 32 bits wrap in ms milliseconds.
    static void wrapIn(int64_t ms)
    {
        const int64_t now = shiftedTickMs();
        const int64_t nextWrap = ((now >> 32) + 1) << 32;
        g_tickShift += nextWrap - ms - now;
    }
    size_t pings() const
    {
        size_t n = 0;
        for (const XmlElement& e : server->receivedNamed("iq"))
            n += e.child("ping") ? 1 : 0;
        return n;
    }
};

TEST_F(IMClientClockWrapTest, healthySessionIsNeitherPingedNorGivenUpAcrossTheWrap)
{
    IMClientSettings s = fastSettings();
    s.silenceLimitMs = 60000;
    client->SetSettings(s);
    wrapIn(3000);
    login();
    ASSERT_TRUE(waitChecks(6));
    g_tickShift += 5000; // past the wrap, still well inside the silence limit
    ASSERT_TRUE(waitChecks(6));
    EXPECT_EQ(pings(), 0u);
    for (const Seen& seen : Recorder::all())
        EXPECT_NE(seen.errorCode, -1) << seen.errorText;
}

TEST_F(IMClientClockWrapTest, requestExpiresAtItsDeadlineAcrossTheWrap)
{
    wrapIn(1000);
    login();
    client->Send(&handler, new IMRoomListData, 5000);
    ASSERT_TRUE(waitChecks(6));
    for (const Seen& seen : Recorder::all())
        EXPECT_FALSE(is(14000, 0)(seen)) << "expired before its deadline: " << seen.errorText;
    g_tickShift += 6000; // past the wrap and the deadline
    Seen seen;
    ASSERT_TRUE(Recorder::waitFor(is(14000, 0), &seen));
    EXPECT_EQ(seen.errorCode, -1);
    EXPECT_EQ(seen.errorText, "Wait for server response timeout.");
}

} // namespace

} // namespace im_client_keep_alive_test
