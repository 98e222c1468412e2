#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppHandler.h"
#include "testing/TestTime.h"
#include "testing/xmpp/FakeXmppServer.h"
#include "testing/xmpp/XmppTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace xmpp_event_test {

namespace {

using ovtest::FakeXmppServer;
using xmpptest::Client;

FakeXmppServer::Options silent()
{
    FakeXmppServer::Options o;
    o.sendFeatures = false;
    return o;
}

int countLines(const std::vector<std::string>& lines, const std::string& piece)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(piece) != std::string::npos;
    }));
}

// Connects the client and runs the loop until each side has the other's
// stream header: nothing else will arrive from the silent server, so a pass
// after this sees no socket ready unless the test makes it so.
::testing::AssertionResult connected(Client& client, FakeXmppServer& server)
{
    XmppConn_SetJid(client.conn, "u@localhost");
    if (client.connect("127.0.0.1", static_cast<unsigned short>(server.port())) != 0)
        return ::testing::AssertionFailure() << "connect failed";
    if (!client.runUntil([&] { return server.headers().size() == 1; }))
        return ::testing::AssertionFailure() << "no stream header";
    if (!client.runUntil([&] { return XmppConn_GetStreamId(client.conn) != nullptr; }))
        return ::testing::AssertionFailure() << "no server stream header";
    return ::testing::AssertionSuccess();
}

TEST(XmppEventTest, withoutConnectionsPassAndLoopReturnMinusOne)
{
    Client client;
    EXPECT_EQ(XmppRunOnce(client.ctx, 10), -1);
    EXPECT_EQ(XmppRun(client.ctx), -1);
    EXPECT_EQ(countLines(client.logLines, "Event loop completed."), 1);
}

TEST(XmppEventTest, stopRequestedBeforeRunGivesExactlyOnePass)
{
    FakeXmppServer server(silent());
    Client client;
    ASSERT_TRUE(connected(client, server));
    client.logLines.clear();
    XmppCtx_SetLoopState(client.ctx, XMPP_LOOP_RUNNING);
    XmppStop(client.ctx);
    EXPECT_EQ(XmppCtx_GetLoopState(client.ctx), XMPP_LOOP_QUIT);
    EXPECT_EQ(XmppRun(client.ctx), 0);
    EXPECT_EQ(XmppCtx_GetLoopState(client.ctx), XMPP_LOOP_STOPPED);
    EXPECT_EQ(countLines(client.logLines, "Connection waiting"), 1);
    // A stopped loop runs nothing until the owner sets it idle again.
    client.logLines.clear();
    XmppRun(client.ctx);
    EXPECT_EQ(countLines(client.logLines, "Connection waiting"), 0);
}

TEST(XmppEventTest, stopFromAnotherThreadEndsLoopAfterWritingQueue)
{
    FakeXmppServer server(silent());
    Client client;
    ASSERT_TRUE(connected(client, server));
    std::atomic<int> result{99};
    std::thread loop([&] { result = XmppRun(client.ctx); });
    EXPECT_TRUE(ovtest::eventually([&] { return XmppCtx_GetLoopState(client.ctx) == XMPP_LOOP_RUNNING; }));
    XmppConn_SendRaw(client.conn, "<presence/>");
    XmppStop(client.ctx);
    loop.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(XmppCtx_GetLoopState(client.ctx), XMPP_LOOP_STOPPED);
    ovtest::eventually([&] { return !server.received().empty(); });
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].name, "presence");
}

// The server says why it ends the stream and closes; the client's next write
// then fails (the server's host refused a byte sent after the close). What the
// server said still reaches the client: a conflict must not read as a drop.
TEST(XmppEventTest, aStreamErrorSentBeforeTheCloseIsReportedWhenTheNextWriteFails)
{
    FakeXmppServer server(silent());
    Client client;
    ASSERT_TRUE(connected(client, server));
    server.endStream("<conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>");
    const auto* e = xmpptest::WriteAfterServerClose(client);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->code, 3);
    EXPECT_NE(e->stanza.find("stream:error"), std::string::npos);
}

TEST(XmppEventTest, connectNotDoneWithinTimeoutEndsWithCodeFour)
{
    FakeXmppServer server(silent());
    Client client;
    XmppConn_SetJid(client.conn, "u@localhost");
    XmppConn_SetConnectTimeout(client.conn, 10000);
    xmpptest::ShiftedClock clock;
    ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server.port())), 0);
    clock.jump(10001);
    XmppRunOnce(client.ctx, 10);
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->result, 10060);
    EXPECT_EQ(e->code, XMPP_SE_CONN_TIMEOUT);
    EXPECT_EQ(e->text, "Connection attempt timed out.");
    EXPECT_FALSE(client.has(XMPP_CONN_CONNECTED));
    EXPECT_EQ(XmppRunOnce(client.ctx, 10), -1);
}

TEST(XmppEventTest, oneLoopDrivesTwoConnections)
{
    FakeXmppServer server(silent());
    Client a;
    Client b(a.ctx);
    for (Client* c : {&a, &b}) {
        XmppConn_SetJid(c->conn, "u@localhost");
        ASSERT_EQ(c->connect("127.0.0.1", static_cast<unsigned short>(server.port())), 0);
    }
    ASSERT_TRUE(a.runUntil([&] { return server.headers().size() == 2; }));
    EXPECT_TRUE(a.has(XMPP_CONN_CONNECTED));
    EXPECT_TRUE(b.has(XMPP_CONN_CONNECTED));
}
TEST(XmppEventTest, stanzasSentFromAnotherThreadWhileLoopRuns)
{
    FakeXmppServer server(silent());
    Client client;
    ASSERT_TRUE(connected(client, server));
    std::thread loop([&] { XmppRun(client.ctx); });
    std::thread sender([&] {
        XmppCtx* ctx = XmppConn_GetContext(client.conn);
        for (int i = 0; i < 100; ++i) {
            XmppStanza* s = XmppStanza_New(ctx);
            XmppStanza_SetName(s, "presence");
            XmppStanza_SetId(s, std::to_string(i).c_str());
            XmppConn_Send(client.conn, s);
            XmppStanza_Release(s);
        }
    });
    sender.join();
    ovtest::eventually([&] { return server.received().size() >= 100; });
    XmppStop(client.ctx);
    loop.join();
    auto received = server.received();
    ASSERT_EQ(received.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(received[i].attr("id"), std::to_string(i));
}

// The loop waits this long per pass here: only a wake-up gets work done
// sooner. What a wake-up must bring is awaited for a sixth of it; both are
// scaled alike (testing/TestTime.h), so that a slow machine gets more time
// and a missed wake-up still shows.
int longPassMs()
{
    return ovtest::scaled(60000);
}
const int kWellWithinPassMs = 10000; // before scaling

XmppStanza* presence(XmppCtx* ctx, int id)
{
    XmppStanza* s = XmppStanza_New(ctx);
    XmppStanza_SetName(s, "presence");
    XmppStanza_SetId(s, std::to_string(id).c_str());
    return s;
}

TEST(XmppEventTest, waitingLoopWakesForSendsDisconnectAndStopFromAnotherThread)
{
    FakeXmppServer server(silent());
    Client client;
    ASSERT_TRUE(connected(client, server));
    XmppCtx_SetLoopWait(client.ctx, longPassMs());
    std::promise<int> ended;
    std::future<int> result = ended.get_future();
    std::thread loop([&] { ended.set_value(XmppRun(client.ctx)); });
    // Each send after the first comes once the loop wrote the one before it
    // in its current pass, which then goes on to wait for its sockets.
    for (int i = 0; i < 3; ++i) {
        XmppStanza* s = presence(client.ctx, i);
        EXPECT_GT(XmppConn_Send(client.conn, s), 0);
        XmppStanza_Release(s);
        EXPECT_TRUE(server.waitForReceived(static_cast<size_t>(i) + 1, kWellWithinPassMs)) << "send " << i;
    }
    XmppConn_Disconnect(client.conn);
    XmppStop(client.ctx);
    bool stopped = result.wait_for(ovtest::scaled(std::chrono::milliseconds(kWellWithinPassMs))) ==
                   std::future_status::ready;
    loop.join();
    EXPECT_TRUE(stopped);
    // Ended by the stop (0), or first by the closed socket when the server's
    // answer to the stream end came before the stop (-1).
    int rc = result.get();
    EXPECT_TRUE(rc == 0 || rc == -1) << rc;
    EXPECT_TRUE(client.has(XMPP_CONN_DISCONNECT));
    auto received = server.received();
    ASSERT_EQ(received.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(received[i].attr("id"), std::to_string(i));
    EXPECT_NE(client.sentText().find("</stream:stream>"), std::string::npos);
}

int countRun(XmppConn*, int, void* userdata)
{
    ++*static_cast<int*>(userdata);
    return 0;
}

TEST(XmppEventTest, timedHandlerThatEndsTheWaitRunsInThatPass)
{
    FakeXmppServer server(silent());
    Client client;
    ASSERT_TRUE(connected(client, server));
    int runs = 0;
    XmppHandler_AddTimed(client.conn, countRun, 50, &runs);
    // The wake-up of the new handler is taken, so only the handler ends the wait.
    XmppCtx_DrainWake(client.ctx);
    EXPECT_EQ(XmppRunOnce(client.ctx, longPassMs()), 0);
    EXPECT_EQ(runs, 1);
}

struct StopCase {
    const char* name;
    bool answerStreamEnd;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class XmppEventStopTest : public ::testing::TestWithParam<StopCase> {};

// The IM session's stop: a disconnect, then the stop, each waking the loop.
TEST_P(XmppEventStopTest, disconnectAskedBeforeStopEndsWithDisconnectEvent)
{
    FakeXmppServer::Options options = silent();
    options.answerStreamEnd = GetParam().answerStreamEnd;
    FakeXmppServer server(options);
    Client client;
    ASSERT_TRUE(connected(client, server));
    XmppCtx_SetLoopWait(client.ctx, longPassMs());
    XmppCtx_SetLoopState(client.ctx, XMPP_LOOP_RUNNING);
    uint64_t asked = XmppTimeMs();
    XmppConn_Disconnect(client.conn);
    XmppStop(client.ctx);
    XmppRun(client.ctx);
    uint64_t took = XmppTimeMs() - asked;
    EXPECT_EQ(XmppCtx_GetLoopState(client.ctx), XMPP_LOOP_STOPPED);
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->result, 0);
    EXPECT_EQ(client.has(XMPP_CONN_STREAM_END), GetParam().answerStreamEnd);
    EXPECT_NE(client.sentText().find("</stream:stream>"), std::string::npos);
    // Closed by the server's answer or the close timer, not by a long wait.
    if (!GetParam().answerStreamEnd) {
        EXPECT_GE(took, 100u);
    }
    EXPECT_LT(took, static_cast<uint64_t>(ovtest::scaled(kWellWithinPassMs)));
}

INSTANTIATE_TEST_SUITE_P(Server, XmppEventStopTest,
                         ::testing::Values(StopCase{"answersStreamEnd", true},
                                           StopCase{"staysSilent", false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace xmpp_event_test
