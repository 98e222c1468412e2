/*
 * Runs real servers on loopback and watches them through a recording handler, the connection count
 * and the captured log. The tests cover start-up and its failures, counting, stopping, and how
 * sessions are spread over the pool's contexts. Callbacks arrive on pool threads, so the tests
 * wait for an event or a count instead of checking at once, except where stop() and join() have
 * already done the waiting.
 */
#include "networking/tcp_server/tcp_server.h"

#include "base/buffer/stand_allocator.h"
#include "testing/StdoutCapture.h"
#include "testing/asyncnet/Polling.h"
#include "testing/asyncnet/RecordingHandler.h"
#include "testing/net/LoopbackAcceptor.h"

#include <asio/system_error.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tcp_server_test {
namespace {

using namespace kqwf;
using ovtest::RecordingHandler;
using ovtest::waitUntil;

namespace {

// Records the thread of every session's on_connect.
class ThreadRecorder : public RecordingHandler {
public:
    void on_connect(IBaseConnection* connection) override
    {
        {
            // The lock covers only the push and is released before the base handler runs. The id
            // is stored before "connect" is recorded, so a test that has waited for the event will
            // find it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
        }
        RecordingHandler::on_connect(connection);
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

class TcpServerTest : public ::testing::Test {
protected:
    // Keeps the order an owner must follow: stop, join, release. Tests that stopped the server
    // themselves pass through here again, so repeated calls have to work.
    void TearDown() override
    {
        if (server) {
            server->stop();
            server->join();
            server = SharedPtr<ITCPServer>();
        }
    }
    void create(int port, int threads = 2, const char* address = "127.0.0.1")
    {
        // Linger is off, so the 30 seconds given with it have no effect.
        server = create_tcp_server(address, port, threads, handler, StandAllocator::instance(), false, 30);
    }
    // Connects a client and waits until its session started.
    int connectClient(size_t sessionsBefore)
    {
        const int fd = ovtest::connectLoopback(server->local_port());
        EXPECT_GE(fd, 0);
        // Waiting here makes sessions start one by one, so the recorded threads are in the order
        // of connecting.
        EXPECT_TRUE(handler->waitFor("connect", sessionsBefore + 1));
        return fd;
    }

    std::shared_ptr<ThreadRecorder> handler = std::make_shared<ThreadRecorder>();
    SharedPtr<ITCPServer> server;
};

TEST_F(TcpServerTest, listensOnASystemChosenPortAndServesSessions)
{
    ovtest::StdoutCapture capture;
    create(0);
    // The log shows the port asked for, 0, while local_port() gives the one the system chose.
    EXPECT_NE(capture.take().find("Start server, >>(127.0.0.1:0)  succeed"), std::string::npos);
    ASSERT_GT(server->local_port(), 0);
    const int fd = connectClient(0);
    ASSERT_TRUE(ovtest::sendAll(fd, "ping", 4));
    EXPECT_TRUE(handler->waitForData(4));
    EXPECT_EQ(handler->data(), "ping");
    ::close(fd);
    EXPECT_TRUE(handler->waitFor("close"));
}

// The acceptor gets opened but not bound, so local_port() sees port 0 and throws. No accept was
// started, so no session is counted.
TEST_F(TcpServerTest, takenPortLogsBindErrorAndHasNoLocalPort)
{
    ovtest::LoopbackAcceptor taken([](int) {});
    ovtest::StdoutCapture capture;
    create(taken.port());
    const std::string out = capture.take();
    EXPECT_NE(out.find("Bind error >>(127.0.0.1:" + std::to_string(taken.port()) + ") message="),
              std::string::npos);
    EXPECT_EQ(out.find("succeed"), std::string::npos);
    EXPECT_THROW(server->local_port(), asio::system_error);
    EXPECT_EQ(server->count(), 0);
}

// Port -1 reaches the resolver as the text "-1" and is refused there, before the acceptor is
// opened.
TEST_F(TcpServerTest, unresolvableAddressLogsAndOpensNothing)
{
    ovtest::StdoutCapture capture;
    create(-1);
    EXPECT_NE(capture.take().find("Resolve address/port failed. address=127.0.0.1, port=-1"),
              std::string::npos);
    EXPECT_THROW(server->local_port(), asio::system_error);
}

TEST_F(TcpServerTest, threadCountBelowOneFailsToStartInsteadOfAborting)
{
    // Both counts are raised to 1 for building the pool, yet start() refuses them by the count it
    // was given. stop() and join() must still return although the pool never ran.
    for (int threads : {0, -1}) {
        ovtest::StdoutCapture capture;
        create(0, threads);
        const std::string out = capture.take();
        EXPECT_NE(out.find("Start server, >>(127.0.0.1:0)  failed, thread count " + std::to_string(threads) +
                           " is below 1"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("succeed"), std::string::npos);
        EXPECT_THROW(server->local_port(), asio::system_error);
        EXPECT_EQ(server->count(), 0);
        server->stop();
        server->join();
    }
}

// The count is the live connections plus the session waiting for the next accept: 1 with no
// client, 3 with two, and 1 again once both have closed.
TEST_F(TcpServerTest, countsThePreparedSessionAndEveryLiveOne)
{
    create(0);
    EXPECT_TRUE(waitUntil([&] { return server->count() == 1; }));
    const int a = connectClient(0);
    const int b = connectClient(1);
    EXPECT_TRUE(waitUntil([&] { return server->count() == 3; }));
    ::close(a);
    ::close(b);
    EXPECT_TRUE(waitUntil([&] { return server->count() == 1; }));
    EXPECT_TRUE(handler->waitFor("destroy", 2));
}

TEST_F(TcpServerTest, stopAbortsThePendingAcceptAndDropsItsSession)
{
    create(0);
    ASSERT_TRUE(waitUntil([&] { return server->count() == 1; }));
    ovtest::StdoutCapture capture;
    server->stop();
    EXPECT_NE(capture.take().find("Acceptor closed!"), std::string::npos);
    // Checked without waiting, because stop() returns only after the aborted accept has run and
    // released its session.
    EXPECT_EQ(server->count(), 0);
    server->join();
    // The second stop() finds the server not running and takes the direct path, without posting to
    // the stopped pool.
    server->stop();
    server->join();
}

// Stopping ends the accept loop but not the connected sessions; those go when the server and its
// pool are destroyed, even though the client's end is still open.
TEST_F(TcpServerTest, releasingAStoppedServerEndsSessionsStillConnected)
{
    create(0);
    const int fd = connectClient(0);
    server->stop();
    server->join();
    // Only the session prepared for the next accept is gone so far.
    EXPECT_EQ(handler->count("destroy"), 1u);
    server = SharedPtr<ITCPServer>();
    EXPECT_EQ(handler->count("destroy"), 2u);
    ::close(fd);
}

// With 1 context the sessions share the acceptor's, with 2 they all use the other one, and with 3
// they take turns on the two others.
struct LayoutCase {
    int threads;
    bool alternates;
};

class TcpServerLayoutTest : public TcpServerTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TcpServerLayoutTest, sessionsAvoidTheAcceptorsContextWhenThereAreOthers)
{
    create(0, GetParam().threads);
    std::vector<int> fds;
    for (size_t i = 0; i < 4; ++i)
        fds.push_back(connectClient(i));
    const auto threads = handler->threads();
    ASSERT_EQ(threads.size(), 4u);
    // Four sessions over two contexts run as first, second, first, second, so 0 matches 2 and 1
    // matches 3. With one session context, all four are equal.
    EXPECT_EQ(threads[0], threads[2]);
    EXPECT_EQ(threads[1], threads[3]);
    if (GetParam().alternates)
        EXPECT_NE(threads[0], threads[1]);
    else
        EXPECT_EQ(threads[0], threads[1]);
    for (int fd : fds)
        ::close(fd);
    EXPECT_TRUE(handler->waitFor("destroy", 4));
}

INSTANTIATE_TEST_SUITE_P(Threads, TcpServerLayoutTest,
                         ::testing::Values(LayoutCase{1, false}, LayoutCase{2, false}, LayoutCase{3, true}));

} // namespace

} // namespace
} // namespace tcp_server_test
