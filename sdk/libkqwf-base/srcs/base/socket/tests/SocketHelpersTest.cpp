/*
 * Exercises the socket helpers on real descriptors. The transfer tests use a connected Unix socket
 * pair, where the helpers work on one end and the test plays the peer on the other with plain
 * read, write and close. The connection tests use TCP on the loopback address with ports chosen by
 * the kernel, so they need no fixed free port.
 */
#include "base/socket/socket_helpers.h"

#include "testing/net/DefaultSigpipe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace socket_helpers_test {
namespace {

using namespace kqwf;

// Finds the port the kernel assigned after a bind to port 0.
uint16_t localPort(int socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// m_pair[0] is the end under test and m_pair[1] the peer. Both start at -1, which close_socket
// ignores if the set-up fails.
class SocketHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_pair), 0); }
    void TearDown() override
    {
        for (int s : m_pair)
            close_socket(s);
    }
    // Setting the entry to -1 keeps TearDown from closing the same number again, by when it could
    // belong to another descriptor.
    void closePeer()
    {
        close(m_pair[1]);
        m_pair[1] = -1;
    }
    int m_pair[2] = {-1, -1};
};

TEST(SocketBasics, swapsByteOrder)
{
    EXPECT_EQ(swap_bytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(swap_bytes32(swap_bytes32(0xA1B2C3D4u)), 0xA1B2C3D4u);
}

TEST(SocketBasics, closeIgnoresNonPositiveSockets)
{
    // Descriptor 0 is compared before and after, so the test also holds where standard input was
    // closed from the start.
    const int before = fcntl(0, F_GETFD);
    close_socket(0);
    close_socket(-1);
    shutdown_socket(0, SHUT_RDWR);
    EXPECT_EQ(fcntl(0, F_GETFD), before);
}

TEST(SocketBasics, setsSocketOptions)
{
    const int s = create_socket(SOCK_STREAM);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(set_nonblocking(s, true));
    EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    ASSERT_TRUE(set_nonblocking(s, false));
    EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);

    int value = 0;
    socklen_t size = sizeof(value);
    ASSERT_TRUE(set_reuse_addr(s, true));
    getsockopt(s, SOL_SOCKET, SO_REUSEADDR, &value, &size);
    EXPECT_EQ(value, 1);

    linger l{};
    size = sizeof(l);
    ASSERT_TRUE(set_linger(s, true, 5));
    // Any non-zero l_onoff means lingering is on, so the exact value is not compared.
    getsockopt(s, SOL_SOCKET, SO_LINGER, &l, &size);
    EXPECT_NE(l.l_onoff, 0);
    EXPECT_EQ(l.l_linger, 0);
    ASSERT_TRUE(set_linger(s, true, 0));
    getsockopt(s, SOL_SOCKET, SO_LINGER, &l, &size);
    EXPECT_EQ(l.l_onoff, 0);
    close_socket(s);
    EXPECT_GE(create_socket(SOCK_DGRAM), 0);
}

TEST(SocketConnect, bindsListensAndConnectsOnLoopback)
{
    const int server = bind_tcp_socket("127.0.0.1", 0);
    ASSERT_GE(server, 0);
    const uint16_t port = localPort(server);
    ASSERT_GT(port, 0);
    // The first socket is still listening on that port, so the second bind must fail.
    EXPECT_EQ(bind_tcp_socket("127.0.0.1", port), -1);

    const int client = create_socket(SOCK_STREAM);
    const int started = connect_nonblocking(client, "127.0.0.1", port);
    // Connecting may finish at once (0) or still be in progress (1); both are valid, and
    // wait_connected settles either.
    ASSERT_GE(started, 0);
    EXPECT_EQ(wait_connected(client, 5000), 0);
    const int accepted = accept(server, nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    EXPECT_TRUE(wait_writable(client, 1000));
    // The accepted side has sent nothing, so the wait has to run out its 20 ms.
    EXPECT_FALSE(wait_readable(client, 20));
    close_socket(accepted);
    close_socket(client);
    close_socket(server);
}

TEST(SocketConnect, refusedConnectionFails)
{
    // Opening and closing a listener yields a port on which most likely nobody listens, so the
    // connection is refused.
    const int probe = bind_tcp_socket("127.0.0.1", 0);
    const uint16_t port = localPort(probe);
    close_socket(probe);
    const int client = create_socket(SOCK_STREAM);
    const int started = connect_nonblocking(client, "127.0.0.1", port);
    // The refusal can arrive later or at once. Only in the first case is the socket still open and
    // the test's to close.
    if (started == 1) {
        EXPECT_EQ(wait_connected(client, 5000), -1);
        close_socket(client);
    } else {
        EXPECT_EQ(started, -1);
        EXPECT_EQ(fcntl(client, F_GETFD), -1);  // closed by the failed connect
    }
}

TEST(SocketConnect, unresolvedHostClosesTheSocket)
{
    const int client = create_socket(SOCK_STREAM);
    ASSERT_GE(client, 0);
    EXPECT_EQ(connect_nonblocking(client, nullptr, 80), -1);
    EXPECT_EQ(fcntl(client, F_GETFD), -1); // closed like any other failed connect
}

TEST(SocketConnect, bindFailsForForeignOrBadAddress)
{
    // The first address is from a range reserved for documentation, so the host should not own it;
    // the second fails to parse before any bind.
    EXPECT_EQ(bind_tcp_socket("203.0.113.7", 0), -1);
    EXPECT_EQ(bind_tcp_socket("abc", 0), -1);
}

struct TimeoutCase {
    int seconds;
    int expectedMs;
};

class SocketTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(SocketTimeoutTest, shortTimeoutsBecomeTenSeconds)
{
    EXPECT_EQ(socket_timeout_ms(GetParam().seconds), GetParam().expectedMs);
}

// The values 4 and 5 mark the edge where the short ones stop being replaced by ten seconds.
INSTANTIATE_TEST_SUITE_P(Seconds, SocketTimeoutTest,
                         ::testing::Values(TimeoutCase{-1, 10000}, TimeoutCase{0, 10000},
                                           TimeoutCase{3, 10000}, TimeoutCase{4, 10000},
                                           TimeoutCase{5, 5000}, TimeoutCase{30, 30000}));

TEST_F(SocketHelpersTest, receivesExactLength)
{
    ASSERT_EQ(write(m_pair[1], "0123456789", 10), 10);
    char buffer[10];
    // Starts as true so that the check proves the call wrote false.
    bool closed = true;
    EXPECT_EQ(recv_with_timeout(m_pair[0], buffer, 6, &closed, 5), 6u);
    EXPECT_FALSE(closed);
    EXPECT_EQ(std::string(buffer, 6), "012345");
}

TEST_F(SocketHelpersTest, peerClosingMidwayReturnsWhatCame)
{
    ASSERT_EQ(write(m_pair[1], "abcd", 4), 4);
    closePeer();
    char buffer[10];
    bool closed = false;
    // The four bytes are delivered first; only the following recv returns 0, which sets closed and
    // ends the wait for the other six.
    EXPECT_EQ(recv_with_timeout(m_pair[0], buffer, 10, &closed, 5), 4u);
    EXPECT_TRUE(closed);
}

TEST_F(SocketHelpersTest, zeroLengthOnReadableSocketReturnsZero)
{
    ASSERT_EQ(write(m_pair[1], "x", 1), 1);
    char buffer[1];
    EXPECT_EQ(recv_with_timeout(m_pair[0], buffer, 0, nullptr, 5), 0u);
    // The byte written above must still be there, since a length of 0 reads nothing.
    EXPECT_TRUE(wait_readable(m_pair[0], 0));
}

TEST_F(SocketHelpersTest, silentPeerTimesOut)
{
    char buffer[4];
    // The first wait runs out before closed is written, so a start value of true exposes a stray
    // write of false.
    bool closed = true;
    EXPECT_EQ(recv_with_timeout_ms(m_pair[0], buffer, 4, &closed, 30), 0u);
    EXPECT_TRUE(closed);  // untouched
}

TEST_F(SocketHelpersTest, partialDataOnBlockingSocketTimesOutWithCount)
{
    ASSERT_EQ(write(m_pair[1], "ab", 2), 2);
    char buffer[8];
    bool closed = true;
    // The socket is in blocking mode, so a plain recv would hang after the two bytes; here five
    // waits of 10 ms reach the limit of 50.
    EXPECT_EQ(recv_with_timeout_ms(m_pair[0], buffer, 8, &closed, 50), 2u);
    EXPECT_FALSE(closed);
}

TEST_F(SocketHelpersTest, sendsAllBytes)
{
    EXPECT_TRUE(send_with_timeout(m_pair[0], "payload", 7, 5));
    char buffer[8] = {};
    ASSERT_EQ(read(m_pair[1], buffer, sizeof(buffer)), 7);
    EXPECT_STREQ(buffer, "payload");
}

TEST_F(SocketHelpersTest, sendingNothingFails)
{
    EXPECT_FALSE(send_with_timeout(m_pair[0], "", 0, 5));
}

TEST_F(SocketHelpersTest, fullPeerBufferTimesOut)
{
    // 8 MiB is far more than the socket buffers normally hold, and nobody reads, so sending stalls
    // part-way and the time-out ends it.
    const std::vector<char> big(8 << 20, 'z');
    EXPECT_FALSE(send_with_timeout_ms(m_pair[0], big.data(), big.size(), 50));
}

TEST_F(SocketHelpersTest, closedPeerFailsWithoutSignal)
{
    closePeer();
    // The guard matters because a SIGPIPE with its default action would end the test process; the
    // send must report the closed peer as a plain failure.
    ovtest::DefaultSigpipe fatal;
    EXPECT_FALSE(send_with_timeout(m_pair[0], "x", 1, 5));
}

}  // namespace

} // namespace socket_helpers_test
