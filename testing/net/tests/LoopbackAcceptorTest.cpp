#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <optional>

namespace loopback_acceptor_test {
namespace {

using namespace ovtest;

TEST(LoopbackAcceptorTest, heldConnectionsAreServedOnlyOnceReleased)
{
    std::optional<LoopbackAcceptor::Hold> hold(std::in_place);
    std::atomic<int> served{0};
    LoopbackAcceptor acceptor([&served](int) { ++served; });
    const int fd = connectLoopback(acceptor.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(eventually([&] { return acceptor.accepted() == 1; }));
    hold.reset();
    EXPECT_TRUE(eventually([&] { return served == 1; }));
    ::close(fd);
}

TEST(LoopbackAcceptorTest, anAcceptorStoppedWhileHeldEndsWithoutServing)
{
    const LoopbackAcceptor::Hold hold;
    std::atomic<int> served{0};
    LoopbackAcceptor acceptor([&served](int) { ++served; });
    const int fd = connectLoopback(acceptor.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(eventually([&] { return acceptor.accepted() == 1; }));
    // stop() joins the connection's thread: had it not waited, it served.
    acceptor.stop();
    EXPECT_EQ(served, 0);
    ::close(fd);
}

} // namespace
} // namespace loopback_acceptor_test
