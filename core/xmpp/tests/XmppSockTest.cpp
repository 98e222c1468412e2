/*
 * Runs the socket wrapper against real loopback sockets and checks its error numbers against a
 * table. A connection starts non-blocking, is waited on until writable, and has its result read
 * before data moves. Failure paths cover a refused port, an unknown host and a peer that closes.
 */
#include "core/xmpp/XmppSock.h"
#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace xmpp_sock_test {

namespace {

TEST(XmppSockTest, connectsNonBlockingAndTransfers)
{
    ovtest::LoopbackAcceptor server([](int fd) {
        char buf[5] = {};
        if (ovtest::recvAll(fd, buf, 5))
            ovtest::sendAll(fd, "world", 5);
    });
    int sock = -1;
    // Zero or more is accepted because a non-blocking connect may finish at once or still be in
    // progress.
    ASSERT_GE(XmppSock_Connect(&sock, "127.0.0.1", static_cast<unsigned short>(server.port())), 0);
    ASSERT_EQ(XmppSock_WaitWritable(sock, 5000), 1);
    EXPECT_EQ(XmppSock_ConnectError(sock), 0);
    EXPECT_EQ(XmppSock_Write(sock, "hello", 5), 5);
    char buf[16] = {};
    int got = 0;
    // TCP keeps no message boundaries, so the five bytes may arrive in several reads.
    while (got < 5) {
        int n = XmppSock_Read(sock, buf + got, sizeof buf - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(std::string(buf, 5), "world");
    XmppSock_Close(sock);
}

TEST(XmppSockTest, refusedConnectReportsMappedError)
{
    int sock = -1;
    int port = ovtest::unusedLoopbackPort();
    ASSERT_GE(XmppSock_Connect(&sock, "127.0.0.1", static_cast<unsigned short>(port)), 0);
    pollfd p{sock, POLLOUT, 0};
    // A refused connect also wakes the poll, so readiness alone does not mean success; the error
    // query tells them apart.
    ASSERT_EQ(::poll(&p, 1, ovtest::scaled(5000)), 1);
    EXPECT_EQ(XmppSock_ConnectError(sock), XMPP_SOCK_ECONNREFUSED);
    XmppSock_Close(sock);
}

TEST(XmppSockTest, unknownHostFails)
{
    // Starting from 7 shows that a failed connect overwrites the caller's variable with -1.
    int sock = 7;
    EXPECT_EQ(XmppSock_Connect(&sock, "no-such-host.invalid", 5222), -1);
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(XmppSock_Error(), XMPP_SOCK_HOST_NOT_FOUND);
}

TEST(XmppSockTest, readReportsPeerCloseAsZero)
{
    // The handler returns without sending, so the client's read meets the end of the stream.
    ovtest::LoopbackAcceptor server([](int) {});
    int sock = -1;
    XmppSock_Connect(&sock, "127.0.0.1", static_cast<unsigned short>(server.port()));
    ASSERT_EQ(XmppSock_WaitWritable(sock, 5000), 1);
    char buf[4];
    EXPECT_EQ(XmppSock_Read(sock, buf, sizeof buf), 0);
    XmppSock_Close(sock);
}

struct ErrnoCase {
    int err;
    int mapped;
    bool recoverable;
};

class XmppSockErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(XmppSockErrnoTest, mapsErrnoToProtocolNumbers)
{
    EXPECT_EQ(XmppSock_MapErrno(GetParam().err), GetParam().mapped);
    // The recoverable check takes the mapped number, not errno. Just the interrupted, would-block
    // and in-progress cases count as recoverable here.
    EXPECT_EQ(XmppSock_IsRecoverable(GetParam().mapped), GetParam().recoverable);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, XmppSockErrnoTest,
    ::testing::Values(ErrnoCase{EINTR, 10004, true}, ErrnoCase{EAGAIN, 10035, true},
                      ErrnoCase{EINPROGRESS, 10036, true}, ErrnoCase{ENETUNREACH, 10051, false},
                      ErrnoCase{ECONNRESET, 10054, false}, ErrnoCase{ENOTCONN, 10057, false},
                      ErrnoCase{ETIMEDOUT, 10060, false}, ErrnoCase{EHOSTUNREACH, 10065, false},
                      ErrnoCase{ECONNREFUSED, 10061, false}));

} // namespace

} // namespace xmpp_sock_test
