/*
 * Runs the real TCP connector against loopback servers, with its I/O on the thread of IoThread.
 * RecordingHandler turns each callback into text such as "connect", "write:0:5" or "close", and
 * the tests wait for these events rather than sleep. io.call() serves as a barrier: once it
 * returns, the work queued earlier on that thread has run. Tests of timers shorten the tick and
 * move a fake clock by hand, and TearDown() takes both back.
 */
#include "networking/async_tcp_connector/async_tcp_connector.h"
#include "networking/async_tcp_connector/async_tcp_connector_impl.h"
#include "networking/connection/connection_timing.h"

#include "base/buffer/stand_allocator.h"
#include "testing/StdoutCapture.h"
#include "testing/asyncnet/EchoServer.h"
#include "testing/asyncnet/IoThread.h"
#include "testing/asyncnet/Polling.h"
#include "testing/asyncnet/RecordingHandler.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace async_tcp_connector_test {
namespace {

using namespace kqwf;
using ovtest::EchoServer;
using ovtest::RecordingHandler;
using ovtest::waitUntil;

namespace {

// Atomic because the test thread moves it while the connector's ticks read it on the I/O thread.
std::atomic<int64_t> g_now{1000000};
int64_t fakeNow()
{
    return g_now.load();
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Each test gets its own I/O thread, handler and connector. A test that creates a connector also
// checks, through TearDown(), that it is destroyed in the end.
class AsyncTcpConnectorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (connector) {
            // A kept timer with reconnects would keep the connection alive.
            connector->set_keep_timer(false);
            connector->set_persistent(false);
            connector->set_reconnect(false);
            connector->stop();
            // Drops the fixture's reference; "destroy" then arrives once the connector's remaining
            // work has let go of it as well.
            connector = SharedPtr<ITCPConnector>();
            EXPECT_TRUE(handler->waitFor("destroy"));
        }
        // The timing is set through a static call, so without this a fake clock would carry over
        // into the next test.
        ConnectionTiming::set(std::chrono::milliseconds(0), nullptr);
    }

    // Uses node type 0 and an idle timeout of 30; the connector is not started, so a test can
    // still change settings or queue writes.
    void create(int port, bool persistent = false, bool keepTimer = false, const char* host = "127.0.0.1")
    {
        connector = create_async_tcp_connector(io.io(), handler, 0, host, port, persistent, keepTimer, 30,
                                               StandAllocator::instance());
    }
    // The cast holds because create_async_tcp_connector() builds exactly this type. It gives
    // access to connecting(), which the tests use to check that no attempt stays counted.
    AsyncTCPConnectorImpl* impl() { return static_cast<AsyncTCPConnectorImpl*>(connector.get()); }
    // Fast ticks and a clock the test moves.
    void useFakeTime()
    {
        g_now = 1000000;
        ConnectionTiming::set(std::chrono::milliseconds(20), &fakeNow);
    }

    ovtest::IoThread io;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    SharedPtr<ITCPConnector> connector;
};

TEST_F(AsyncTcpConnectorTest, connectsThenEchoesWrittenBytes)
{
    EchoServer server;
    create(server.port());
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    EXPECT_TRUE(connector->is_connected());
    connector->write("hello", 5);
    ASSERT_TRUE(handler->waitForData(5));
    EXPECT_EQ(handler->data(), "hello");
    EXPECT_EQ(handler->events().front(), "connect");
    // The event text holds the error code and then the byte count: code 0, 5 bytes.
    EXPECT_EQ(handler->count("write:0:5"), 1u);
    EXPECT_STREQ(connector->remote_address(), "127.0.0.1");
    EXPECT_EQ(connector->remote_port(), server.port());
}

// A failed connect reaches the handler as a read with an error and no data, followed by a close;
// "connect" is not reported.
TEST_F(AsyncTcpConnectorTest, refusedConnectIsReadOfZeroBytesThenClose)
{
    create(ovtest::unusedLoopbackPort());
    connector->start();
    ASSERT_TRUE(handler->waitFor("close"));
    EXPECT_EQ(handler->events(), RecordingHandler::failedConnect(ECONNREFUSED));
    EXPECT_EQ(impl()->connecting(), 0u);
    EXPECT_FALSE(connector->is_connected());
}

TEST_F(AsyncTcpConnectorTest, unresolvableAddressLogsAndClosesWithoutSocket)
{
    ovtest::StdoutCapture capture;
    // Port -1 becomes the service name "-1", which does not resolve. The attempt thus fails before
    // async_connect() gets as far as the socket.
    create(-1);
    connector->start();
    ASSERT_TRUE(handler->waitFor("close"));
    const std::string out = capture.take();
    EXPECT_NE(out.find("CAsyncClientTCPConnector::resolve error"), std::string::npos);
    EXPECT_NE(out.find("native socket does not open"), std::string::npos);
    const auto events = handler->events();
    ASSERT_EQ(events.size(), 2u);
    // The error code differs between platforms, so only the "read:" start and the ":0" byte count
    // at the end are compared.
    EXPECT_EQ(events[0].rfind("read:", 0), 0u);
    EXPECT_EQ(events[0].substr(events[0].size() - 2), ":0");
    EXPECT_EQ(impl()->connecting(), 0u);
}

TEST_F(AsyncTcpConnectorTest, writesBeforeConnectGoOutOldestFirst)
{
    EchoServer server;
    // Persistent, so that one finished write leads on to the next queued buffer; the test after
    // this one shows the other case.
    create(server.port(), true);
    connector->write("a", 1);
    connector->write("b", 1);
    connector->write("c", 1);
    connector->start();
    ASSERT_TRUE(handler->waitForData(3));
    EXPECT_EQ(handler->data(), "abc");
}

TEST_F(AsyncTcpConnectorTest, withoutPersistentLaterQueuedBuffersStayQueued)
{
    EchoServer server;
    create(server.port(), false);
    connector->write("a", 1);
    connector->write("b", 1);
    connector->start();
    ASSERT_TRUE(handler->waitFor("write:0:1"));
    // The write's handler has ended: had it sent "b" on, "b" would reach the
    // server ahead of "c".
    io.call([] { return 0; });
    connector->write("c", 1);
    ASSERT_TRUE(handler->waitForData(2));
    // "b" was queued before "c" but is not sent: the server gets 2 bytes, "a" and "c".
    EXPECT_EQ(handler->data(), "ac");
    EXPECT_EQ(server.received(), 2u);
}

TEST_F(AsyncTcpConnectorTest, largeBufferGoesOutInPiecesWithOneWriteCallback)
{
    EchoServer server;
    create(server.port());
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    const std::string big(20000, 'x');
    connector->write(big.data(), static_cast<unsigned>(big.size()));
    ASSERT_TRUE(handler->waitForData(big.size()));
    EXPECT_EQ(handler->data(), big);
    EXPECT_EQ(handler->count("write:"), 1u);
    // The single callback carries 3816, not the full 20000, so the other 16184 bytes went out in
    // earlier pieces that were not reported.
    EXPECT_EQ(handler->count("write:0:3816"), 1u);
}

TEST_F(AsyncTcpConnectorTest, queueLimitDropsOldestBufferWithOneErrorLine)
{
    EchoServer server;
    create(server.port(), true);
    std::string expected;
    ovtest::StdoutCapture capture;
    // The queue holds 100 buffers, so the 101st write pushes out the first. The expected text
    // therefore starts at "<2>" and ends with "<101>".
    for (int i = 1; i <= 101; ++i) {
        const std::string piece = "<" + std::to_string(i) + ">";
        connector->write(piece.data(), static_cast<unsigned>(piece.size()));
        if (i > 1)
            expected += piece;
    }
    // Lets the I/O thread work through all the writes, so that the error line is in the captured
    // output before it is taken.
    io.call([] { return 0; });
    const std::string out = capture.take();
    EXPECT_EQ(countOf(out, "Pending write data queue is too large, abandoned queue's front data."), 1u);
    connector->start();
    ASSERT_TRUE(handler->waitForData(expected.size()));
    EXPECT_EQ(handler->data(), expected);
}

TEST_F(AsyncTcpConnectorTest, idleConnectionIsClosedByTheFirstTickPastTheTimeout)
{
    useFakeTime();
    EchoServer server;
    create(server.port());
    // The clock moves only by hand, in the same unit as the timeout. After 4 the connection is
    // still within its limit; one more makes 5, which is past it, and the next tick closes.
    connector->set_idle_timeout(4);
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    g_now += 4;
    ASSERT_TRUE(handler->waitFor("timer", 2));
    EXPECT_EQ(handler->count("close"), 0u);
    g_now += 1;
    ASSERT_TRUE(handler->waitFor("close"));
    EXPECT_FALSE(connector->is_connected());
}

TEST_F(AsyncTcpConnectorTest, severalWritesWhileDisconnectedStartOneReconnect)
{
    EchoServer server;
    create(server.port(), true);
    connector->set_reconnect(true);
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector->stop();
    ASSERT_TRUE(handler->waitFor("close"));
    // All three writes find the connection closed. The first one starts the reconnect and the
    // others join its queue, so the handler sees 2 connects in total: the one from start() and
    // this one.
    connector->write("1", 1);
    connector->write("2", 1);
    connector->write("3", 1);
    ASSERT_TRUE(handler->waitForData(3));
    EXPECT_EQ(handler->data(), "123");
    EXPECT_EQ(handler->count("connect"), 2u);
    EXPECT_TRUE(waitUntil([&] { return server.accepted() == 2; }));
}

TEST_F(AsyncTcpConnectorTest, timerReconnectsWhenPersistentWithKeptTimer)
{
    useFakeTime();
    EchoServer server;
    // Persistent together with a kept timer: ticks go on after stop(), and one of them connects
    // again without a write to prompt it.
    create(server.port(), true, true);
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector->stop();
    ASSERT_TRUE(handler->waitFor("connect", 2));
    EXPECT_TRUE(waitUntil([&] { return server.accepted() >= 2; }));
}

TEST_F(AsyncTcpConnectorTest, readResultOneHandsBackTheSameBufferGrown)
{
    EchoServer server;
    create(server.port());
    // Result 1 asks for the same buffer again, with new bytes added at its end. At size 3 the
    // policy returns 1; at size 6 it returns 0 and the buffer is done. The sizes seen are thus 3
    // and 6, not 3 and 3.
    handler->setReadPolicy([](int, unsigned, ISharedBuffer* data) { return data->size() < 6 ? 1 : 0; });
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector->write("abc", 3);
    ASSERT_TRUE(handler->waitForData(3));
    connector->write("def", 3);
    ASSERT_TRUE(handler->waitForData(6));
    const auto sizes = handler->readSizes();
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], 3u);
    EXPECT_EQ(sizes[1], 6u);
}

TEST_F(AsyncTcpConnectorTest, readResultMinusOneClosesTheConnection)
{
    EchoServer server;
    create(server.port());
    // Result -1 makes the connector close by itself, although the server is still there and the
    // data arrived without error.
    handler->setReadPolicy([](int, unsigned, ISharedBuffer*) { return -1; });
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector->write("x", 1);
    ASSERT_TRUE(handler->waitFor("close"));
    EXPECT_FALSE(connector->is_connected());
    EXPECT_TRUE(connector->is_closed());
}

TEST_F(AsyncTcpConnectorTest, peerCloseIsReadErrorThenClose)
{
    EchoServer server(EchoServer::Mode::CloseAtOnce);
    create(server.port());
    connector->start();
    ASSERT_TRUE(handler->waitFor("close"));
    const auto events = handler->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], "connect");
    EXPECT_EQ(events[1].rfind("read:", 0), 0u);
    // "read:0:0" would be a read without an error; a close by the peer has to show up as something
    // else.
    EXPECT_NE(events[1], "read:0:0");
    EXPECT_EQ(events[2], "close");
}

TEST_F(AsyncTcpConnectorTest, releasedConnectionLivesUntilItsWorkEnds)
{
    EchoServer server;
    create(server.port());
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector = SharedPtr<ITCPConnector>();
    // Whatever the release set going on the I/O thread has run.
    io.call([] { return 0; });
    // The test's reference is gone, but the pending read still holds the connection. It is
    // destroyed only after server.stop() ends that read.
    EXPECT_EQ(handler->count("destroy"), 0u);
    server.stop();
    EXPECT_TRUE(handler->waitFor("destroy"));
}

TEST_F(AsyncTcpConnectorTest, answersItsTypeAndSide)
{
    // Not started before the checks, so port 1 is not contacted and the values are those of a
    // fresh connector.
    create(1);
    EXPECT_EQ(connector->connection_type(), 0);
    EXPECT_TRUE(connector->is_client_side());
    EXPECT_FALSE(connector->is_server_side());
    EXPECT_EQ(connector->node_type(), 0);
    EXPECT_TRUE(connector->is_closed());
    EXPECT_EQ(connector->idle_timeout(), 30);
}

struct IdleCase {
    int given;
    int stored;
};

// Repeats the fixture for pairs of a given timeout and the value expected to be stored.
class AsyncTcpConnectorIdleTest : public AsyncTcpConnectorTest,
                                  public ::testing::WithParamInterface<IdleCase> {};

// Values below 4 are raised: 0 and 3 become 4, while 4, 60 and 300 stay as given. The setter
// returns the stored value, not the given one.
TEST_P(AsyncTcpConnectorIdleTest, idleTimeoutIsAtLeastFour)
{
    create(1);
    EXPECT_EQ(connector->set_idle_timeout(GetParam().given), GetParam().stored);
    EXPECT_EQ(connector->idle_timeout(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, AsyncTcpConnectorIdleTest,
                         ::testing::Values(IdleCase{0, 4}, IdleCase{3, 4}, IdleCase{4, 4}, IdleCase{60, 60},
                                           IdleCase{300, 300}));

} // namespace

} // namespace
} // namespace async_tcp_connector_test
