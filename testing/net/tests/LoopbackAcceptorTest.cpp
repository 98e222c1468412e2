#include "testing/net/LoopbackAcceptor.h"
#include "testing/ThreadState.h"
#include "testing/asyncnet/Polling.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <optional>

namespace loopback_acceptor_test {
namespace {

using namespace ovtest;

// A thread started since `before` (a connection's) waits on a lock or a condition.
bool newThreadWaits(const std::set<long>& before)
{
    for (long tid : threadIds()) {
        if (before.count(tid) == 0 && waitsOnLock(static_cast<pid_t>(tid)))
            return true;
    }
    return false;
}

TEST(LoopbackAcceptorTest, heldConnectionsAreServedOnlyOnceReleased)
{
    std::optional<ConnectionGate> gate(std::in_place);
    std::atomic<int> served{0};
    const std::set<long> before = threadBaseline();
    LoopbackAcceptor acceptor([&served](int) { ++served; }, *gate);
    const int fd = connectLoopback(acceptor.port());
    ASSERT_GE(fd, 0);
    // The connection's thread goes as far as the gate and waits there; had the
    // gate held nothing, it would have served the connection instead.
    ASSERT_TRUE(eventually([&] { return served > 0 || newThreadWaits(before); }));
    EXPECT_EQ(acceptor.accepted(), 1);
    EXPECT_EQ(served, 0);
    gate.reset();
    EXPECT_TRUE(eventually([&] { return served == 1; }));
    ::close(fd);
}

TEST(LoopbackAcceptorTest, anAcceptorStoppedWhileHeldEndsWithoutServing)
{
    const ConnectionGate gate;
    std::atomic<int> served{0};
    LoopbackAcceptor acceptor([&served](int) { ++served; }, gate);
    const int fd = connectLoopback(acceptor.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(eventually([&] { return acceptor.accepted() == 1; }));
    // stop() joins the connection's thread: had it not waited, it served.
    acceptor.stop();
    EXPECT_EQ(served, 0);
    ::close(fd);
}

// A gate holds the acceptors made with it, all of them, and no other.
TEST(LoopbackAcceptorTest, aGateHoldsItsAcceptorsOnly)
{
    std::optional<ConnectionGate> gate(std::in_place);
    std::atomic<int> heldServed{0};
    std::atomic<int> served{0};
    LoopbackAcceptor first([&heldServed](int) { ++heldServed; }, *gate);
    LoopbackAcceptor second([&heldServed](int) { ++heldServed; }, 0, std::string(), &*gate);
    LoopbackAcceptor free([&served](int) { ++served; });
    const int fds[] = {connectLoopback(first.port()), connectLoopback(second.port()),
                       connectLoopback(free.port())};
    for (int fd : fds)
        ASSERT_GE(fd, 0);
    EXPECT_TRUE(eventually([&] { return served == 1; }));
    ASSERT_TRUE(eventually([&] { return first.accepted() == 1 && second.accepted() == 1; }));
    EXPECT_EQ(heldServed, 0);
    gate->open();
    EXPECT_TRUE(eventually([&] { return heldServed == 2; }));
    for (int fd : fds)
        ::close(fd);
}

} // namespace
} // namespace loopback_acceptor_test
