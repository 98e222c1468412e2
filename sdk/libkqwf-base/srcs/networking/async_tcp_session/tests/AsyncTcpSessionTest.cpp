/*
 * Checks the server-side session over real loopback sockets: a raw client descriptor plays the
 * peer, and RecordingHandler logs the callbacks as text. The fixture plays the server's part by
 * accepting into the session's socket and then calling start(). The counter is checked at each
 * stage of a session's life. The idle test replaces the clock and shortens the tick, which
 * TearDown() takes back.
 */
#include "networking/async_tcp_session/async_tcp_session.h"
#include "networking/connection/connection_timing.h"
#include "networking/tcp_server/async_connection_counter.h"

#include "base/buffer/stand_allocator.h"
#include "testing/TestTime.h"
#include "testing/asyncnet/IoThread.h"
#include "testing/asyncnet/RecordingHandler.h"
#include "testing/net/LoopbackAcceptor.h"

#include <arpa/inet.h>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <memory>

namespace async_tcp_session_test {
namespace {

using namespace kqwf;
using ovtest::RecordingHandler;

namespace {

using Counter = detail::ConnectionCounterImplT<IAsyncConnectionCounter>;

// Read on the I/O thread and moved by the test thread, hence atomic.
std::atomic<int64_t> g_now{5000000};
int64_t fakeNow()
{
    return g_now.load();
}

// The port the system gave the client's end, turned from network to host byte order so it can be
// compared with remote_port().
int localPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

class AsyncTcpSessionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (session) {
            session->stop();
            // Releasing comes after stop(), which ends the pending read and timer; what they held
            // is then let go and "destroy" can arrive.
            session = SharedPtr<IBaseConnection>();
            EXPECT_TRUE(handler->waitFor("destroy"));
        }
        if (client >= 0)
            ::close(client);
        ConnectionTiming::set(std::chrono::milliseconds(0), nullptr);
    }

    void create()
    {
        session = create_async_tcp_session(io.io(), handler, 30, StandAllocator::instance(), &counter);
    }
    // Accepts a loopback client into the session and starts it.
    void acceptAndStart()
    {
        // Port 0 lets the system choose a free port, so parallel runs do not collide. The acceptor
        // listens from its constructor on, so the client can connect before accept() is called,
        // and the blocking accept() finds it waiting.
        asio::ip::tcp::acceptor acceptor(io.io(),
                                         asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        client = ovtest::connectLoopback(acceptor.local_endpoint().port());
        ASSERT_GE(client, 0);
        acceptor.accept(session->lowest_layer());
        session->start();
        ASSERT_TRUE(handler->waitFor("connect"));
    }

    // Waits until a timer of the session's I/O context, due n tick periods
    // from now, has fired. The context fires timers in the order they are
    // due, so a tick the session had still planned would have come first.
    bool ticksPassed(int n)
    {
        // Shared with the handler because a wait that times out destroys the probe first. That
        // cancels it, and its handler then runs later on the I/O thread and still needs the
        // promise.
        auto fired = std::make_shared<std::promise<void>>();
        asio::steady_timer probe(io.io(), n * ConnectionTiming::tick_period());
        probe.async_wait([fired](const asio::error_code&) { fired->set_value(); });
        return fired->get_future().wait_for(ovtest::scaled(std::chrono::milliseconds(5000))) ==
               std::future_status::ready;
    }

    // Declared first and so destroyed last: a session calls decrease() on it from its destructor.
    Counter counter;
    ovtest::IoThread io;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    SharedPtr<IBaseConnection> session;
    int client = -1;
};

TEST_F(AsyncTcpSessionTest, countsFromCreationToDestructionWithoutStart)
{
    create();
    EXPECT_EQ(counter.count(), 1);
    // With no start() there is no pending work holding the session, so it is destroyed right here
    // and the count can be checked without waiting.
    session = SharedPtr<IBaseConnection>();
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(handler->events(), std::vector<std::string>{"destroy"});
}

TEST_F(AsyncTcpSessionTest, stoppedSessionCountsUntilReleased)
{
    create();
    acceptAndStart();
    session->close();
    ASSERT_TRUE(handler->waitFor("close"));
    // Closing does not change the count; only destruction, after the last reference goes, brings
    // it to 0.
    EXPECT_EQ(counter.count(), 1);
    session = SharedPtr<IBaseConnection>();
    ASSERT_TRUE(handler->waitFor("destroy"));
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(AsyncTcpSessionTest, isAConnectedServerSideSessionFromCreation)
{
    create();
    EXPECT_EQ(session->connection_type(), 1);
    EXPECT_TRUE(session->is_server_side());
    EXPECT_FALSE(session->is_client_side());
    EXPECT_TRUE(session->is_connected());
    EXPECT_EQ(session->node_type(), 0);
    EXPECT_FALSE(session->persistent());
    EXPECT_EQ(session->set_idle_timeout(2), 4);
    EXPECT_STREQ(session->remote_address(), "0.0.0.0");
    EXPECT_EQ(session->remote_port(), 0);
}

TEST_F(AsyncTcpSessionTest, learnsThePeerAddressAndReadsItsBytes)
{
    create();
    acceptAndStart();
    EXPECT_STREQ(session->remote_address(), "127.0.0.1");
    EXPECT_EQ(session->remote_port(), localPort(client));
    ASSERT_TRUE(ovtest::sendAll(client, "hello", 5));
    ASSERT_TRUE(handler->waitForData(5));
    EXPECT_EQ(handler->data(), "hello");
    session->write("back", 4);
    char reply[4];
    ASSERT_TRUE(ovtest::recvAll(client, reply, 4));
    EXPECT_EQ(std::string(reply, 4), "back");
    EXPECT_TRUE(handler->waitFor("write:0:4"));
}

TEST_F(AsyncTcpSessionTest, silentPeerIsClosedAfterTheIdleTimeoutAndTicksStop)
{
    g_now = 5000000;
    ConnectionTiming::set(std::chrono::milliseconds(20), &fakeNow);
    create();
    acceptAndStart();
    ASSERT_TRUE(handler->waitFor("timer", 2));
    EXPECT_EQ(handler->count("close"), 0u);
    // The idle timeout is 30, so 31 is the first step past it.
    g_now += 31;
    ASSERT_TRUE(handler->waitFor("close"));
    const size_t ticks = handler->count("timer");
    // Three tick periods go by without a new "timer" event, which shows that closing also ended
    // the ticks.
    ASSERT_TRUE(ticksPassed(3));
    EXPECT_EQ(handler->count("timer"), ticks);
}

TEST_F(AsyncTcpSessionTest, peerCloseEndsTheSessionWithReadErrorThenClose)
{
    create();
    acceptAndStart();
    ::close(client);
    client = -1;
    ASSERT_TRUE(handler->waitFor("close"));
    const auto events = handler->events();
    // The events are connect, a read with the error, and close; nothing else may be reported in
    // between.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].rfind("read:", 0), 0u);
    EXPECT_EQ(events[2], "close");
}

} // namespace

} // namespace
} // namespace async_tcp_session_test
