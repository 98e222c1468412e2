/*
 * Runs the SOCKS4 and SOCKS5 client handshake against a fake proxy that records the bytes it
 * receives. On success the same socket is then used to send data through the proxy to an echo
 * server, which shows that the handshake consumed its reply exactly. Failure tests cover refused
 * credentials, a refused connect, unusable arguments and a silent proxy. The handshake returns 1
 * when granted and 0 otherwise, and the caller closes the socket in both cases.
 */
#include "core/xmpp/XmppSocks.h"
#include "core/xmpp/XmppSock.h"
#include "testing/TestTime.h"
#include "testing/net/FakeSocksServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <string>
#include <unistd.h>

namespace xmpp_socks_test {

namespace {

using ovtest::FakeSocksServer;

// Port in network byte order, high byte first: 5222 is 0x1466 and gives the bytes 14 66.
std::string portBytes(int port)
{
    return std::string{static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
}

// Echoes what it reads until the peer closes.
ovtest::LoopbackAcceptor echoServer()
{
    return ovtest::LoopbackAcceptor([](int fd) {
        char buf[256];
        ssize_t n;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            ovtest::sendAll(fd, buf, static_cast<size_t>(n));
    });
}

// Connects first and switches to non-blocking afterwards, so the handshake itself has to wait for
// readiness and apply its timeout.
int connectBlocking(int port)
{
    int fd = ovtest::connectLoopback(port);
    XmppSock_SetNonblocking(fd);
    return fd;
}

// After a granted handshake the socket carries the relayed stream untouched.
bool relays(int fd)
{
    if (!ovtest::sendAll(fd, "ping", 4))
        return false;
    char buf[4] = {};
    // Back to blocking, because a non-blocking read could return before the echo has made its way
    // through the proxy.
    XmppSock_SetBlocking(fd);
    return ovtest::recvAll(fd, buf, 4) && std::string(buf, 4) == "ping";
}

// One SOCKS5 exchange: what the client is given, what the proxy demands, the address type of its
// reply, and the exact greeting and login bytes it should have received.
struct Socks5Case {
    const char* name;
    const char* host; // "" = 127.0.0.1
    const char* user;
    const char* pass;
    std::string proxyUser;
    std::string proxyPass;
    int replyType;
    std::string greeting;
    std::string auth;
};

class XmppSocksTest : public ::testing::TestWithParam<Socks5Case> {};

TEST_P(XmppSocksTest, socks5SendsExactBytesAndReadsReplyByAddressType)
{
    const Socks5Case& c = GetParam();
    auto target = echoServer();
    FakeSocksServer::Options opts;
    opts.user = c.proxyUser;
    opts.password = c.proxyPass;
    opts.replyAddressType = c.replyType;
    FakeSocksServer proxy(opts);
    int fd = connectBlocking(proxy.port());
    std::string host = *c.host ? c.host : "127.0.0.1";
    ASSERT_EQ(XmppSocks_Handshake(5, fd, host.c_str(), static_cast<unsigned short>(target.port()), c.user,
                                  c.pass, 5000),
              1);
    // Reply addresses differ in length by type. Reading too few bytes would leave the rest in
    // front of the echo, and reading too many would swallow part of it, so a correct "ping"
    // confirms the reply was read to its end.
    EXPECT_TRUE(relays(fd));
    ::close(fd);
    auto sessions = proxy.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].greeting, c.greeting);
    EXPECT_EQ(sessions[0].auth, c.auth);
    // A dotted address is sent as type 1 with four bytes, a name as type 3 with a length byte, so
    // "localhost" is preceded by 03 09. The explicit length of 5 keeps the zero bytes in the
    // literal.
    std::string addr = host == "127.0.0.1" ? std::string("\x01\x7f\x00\x00\x01", 5)
                                           : std::string("\x03") + static_cast<char>(host.size()) + host;
    EXPECT_EQ(sessions[0].request, std::string("\x05\x01\x00", 3) + addr + portBytes(target.port()));
}

// Without a complete user and password the greeting offers one method, 05 01 00; with both it
// offers two, 05 02 00 02. The login is 01, then 03 "bob", then 06 "secret". The literals are
// split because the b of "bob" would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Socks5, XmppSocksTest,
    ::testing::Values(
        Socks5Case{"dottedNoAuth", "", "", "", "", "", 1, std::string("\x05\x01\x00", 3), ""},
        Socks5Case{"hostNameNoAuth", "localhost", "", "", "", "", 1, std::string("\x05\x01\x00", 3), ""},
        Socks5Case{"withCredentials", "", "bob", "secret", "bob", "secret", 1,
                   std::string("\x05\x02\x00\x02", 4), std::string("\x01\x03") + "bob" + "\x06" + "secret"},
        Socks5Case{"emptyPasswordSkipsAuth", "", "u", "", "", "", 1, std::string("\x05\x01\x00", 3), ""},
        Socks5Case{"domainReply", "", "", "", "", "", 3, std::string("\x05\x01\x00", 3), ""},
        Socks5Case{"ipv6Reply", "", "", "", "", "", 4, std::string("\x05\x01\x00", 3), ""}),
    [](const ::testing::TestParamInfo<Socks5Case>& info) { return info.param.name; });

struct RejectCase {
    const char* name;
    const char* user;
    const char* pass;
};

class XmppSocksRejectTest : public ::testing::TestWithParam<RejectCase> {};

// Null credentials are valid input and lead to no login being offered, which this proxy does not
// accept. A wrong password gets as far as the login step. Both end in 0.
TEST_P(XmppSocksRejectTest, proxyRefusingTheCredentialsFailsHandshake)
{
    FakeSocksServer::Options opts;
    opts.user = "bob";
    opts.password = "right";
    FakeSocksServer proxy(opts);
    int fd = connectBlocking(proxy.port());
    EXPECT_EQ(XmppSocks_Handshake(5, fd, "127.0.0.1", 5222, GetParam().user, GetParam().pass, 5000), 0);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Credentials, XmppSocksRejectTest,
                         ::testing::Values(RejectCase{"noneOffered", nullptr, nullptr},
                                           RejectCase{"wrongPassword", "bob", "wrong"}),
                         [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

TEST(XmppSocksFailTest, connectReplyWithFailureCodeFails)
{
    FakeSocksServer::Options opts;
    opts.reply = FakeSocksServer::Reply::Refuse;
    FakeSocksServer proxy(opts);
    // Each version needs a new connection, since a refused handshake leaves the old one unusable
    // for another attempt.
    for (int version : {5, 4}) {
        int fd = connectBlocking(proxy.port());
        EXPECT_EQ(XmppSocks_Handshake(version, fd, "127.0.0.1", 5222, "", "", 5000), 0) << version;
        ::close(fd);
    }
}

TEST(XmppSocksFailTest, emptyHostOrZeroPortFailsWithoutTraffic)
{
    FakeSocksServer proxy;
    int fd = connectBlocking(proxy.port());
    // Both calls can share one socket because the arguments are checked before anything is
    // written. The empty session list confirms it.
    EXPECT_EQ(XmppSocks_Handshake(5, fd, "", 5222, "", "", 5000), 0);
    EXPECT_EQ(XmppSocks_Handshake(5, fd, "127.0.0.1", 0, "", "", 5000), 0);
    ::close(fd);
    EXPECT_TRUE(proxy.sessions().empty());
}

TEST(XmppSocksFailTest, silentProxyIsBoundedByTimeout)
{
    FakeSocksServer::Options opts;
    opts.reply = FakeSocksServer::Reply::Silent;
    FakeSocksServer proxy(opts);
    int fd = connectBlocking(proxy.port());
    auto start = std::chrono::steady_clock::now();
    // The limit is 300 milliseconds, while the check below allows far more so that a slow machine
    // does not fail the test.
    EXPECT_EQ(XmppSocks_Handshake(5, fd, "127.0.0.1", 5222, "", "", 300), 0);
    // Without the overall limit the handshake would wait as long as the proxy stays open.
    EXPECT_LT(std::chrono::steady_clock::now() - start, ovtest::scaled(std::chrono::seconds(10)));
    ::close(fd);
    proxy.stop();
}

TEST(XmppSocksFailTest, longCredentialsAreRefusedRatherThanCut)
{
    FakeSocksServer proxy;
    int fd = connectBlocking(proxy.port());
    // A SOCKS5 login stores the length in one byte, so 255 is the longest user name. One character
    // more must fail, because a shortened name would be a different user.
    std::string longUser(256, 'u');
    EXPECT_EQ(XmppSocks_Handshake(5, fd, "127.0.0.1", 5222, longUser.c_str(), "p", 5000), 0);
    ::close(fd);
}

TEST(XmppSocks4Test, sendsNineBytesAndSucceedsOnGrant)
{
    auto target = echoServer();
    FakeSocksServer proxy;
    int fd = connectBlocking(proxy.port());
    ASSERT_EQ(XmppSocks_Handshake(4, fd, "127.0.0.1", static_cast<unsigned short>(target.port()), "ignored",
                                  "x", 5000),
              1);
    EXPECT_TRUE(relays(fd));
    ::close(fd);
    auto sessions = proxy.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The nine bytes are 2 for version and command, 2 for the port, 4 for the address and 1 NUL
    // ending an empty user id. The user and password passed in do not appear.
    EXPECT_EQ(sessions[0].request,
              std::string("\x04\x01", 2) + portBytes(target.port()) + std::string("\x7f\x00\x00\x01\x00", 5));
}

TEST(XmppSocks4Test, hostNameTargetFails)
{
    FakeSocksServer proxy;
    int fd = connectBlocking(proxy.port());
    // The SOCKS4 request has room for four address bytes and none for a name, so a host name is
    // refused instead of being resolved.
    EXPECT_EQ(XmppSocks_Handshake(4, fd, "localhost", 5222, "", "", 5000), 0);
    ::close(fd);
}

} // namespace

} // namespace xmpp_socks_test
