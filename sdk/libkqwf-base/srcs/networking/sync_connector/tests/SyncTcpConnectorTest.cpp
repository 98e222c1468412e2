/*
 * Exercises the TCP connector against real loopback sockets: direct connections, time-outs,
 * interruption, peer closes, reconnects and SOCKS proxies. Small servers run a handler per test,
 * and a fake proxy records the bytes it receives for comparison with the expected wire format.
 * Outcomes are checked through the return value, the connected flag and the mapped code, where 3
 * is a connect failure, 4 a time-out and 5 an interruption.
 */
#include "networking/sync_connector/sync_tcp_connector.h"
#include "networking/sync_connector/sync_tcp_connector_impl.h"

#include "testing/net/DefaultSigpipe.h"
#include "testing/net/FakeSocksServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <thread>

namespace sync_tcp_connector_test {
namespace {

using kqwf::ServerOptions;
using kqwf::SharedPtr;
using kqwf::SyncTcpConnector;
using ovtest::FakeSocksServer;
using ovtest::LoopbackAcceptor;
using ovtest::portBytes;
using ovtest::wireBytes;

namespace {

// Milliseconds; used where a test expects the time-out to happen, to keep the run quick.
const int kShort = 200;

// Sends back whatever arrives until recv returns 0 at the peer's close or a negative value on an
// error.
void echo(int fd)
{
    char buf[1024];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        ovtest::sendAll(fd, buf, static_cast<size_t>(n));
}

struct SyncTcpConnectorTest : ::testing::Test {
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tcp_connector();

    // Returns what came back, cut to the number of bytes read, so a short read shows up as a text
    // mismatch.
    std::string roundTrip(const std::string& text)
    {
        if (connector->write(text.data(), static_cast<unsigned>(text.size()), 2000) != text.size())
            return "write failed";
        std::string out(text.size(), '\0');
        unsigned n = connector->read(out.data(), static_cast<unsigned>(out.size()), 2000);
        out.resize(n);
        return out;
    }
};

} // namespace

TEST_F(SyncTcpConnectorTest, newConnectorIsNotConnected)
{
    EXPECT_EQ(connector->is_connected(), 0);
    EXPECT_FALSE(connector->is_server_side());
    EXPECT_EQ(connector->error_value(), 0);
    EXPECT_EQ(connector->use_count(), 1);
}

TEST_F(SyncTcpConnectorTest, connectsDirectlyAndExchangesBytes)
{
    LoopbackAcceptor server(echo);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    EXPECT_EQ(connector->is_connected(), 1);
    EXPECT_EQ(roundTrip("hello"), "hello");
    char buf[16];
    connector->write("abc", 3, 2000);
    // A single receive may deliver fewer than the 3 bytes sent, so the check below compares with a
    // prefix of the same length.
    int n = connector->read_some(buf, sizeof buf, 2000);
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string("abc").substr(0, static_cast<size_t>(n)));
    EXPECT_EQ(connector->error(), 0);
}

TEST_F(SyncTcpConnectorTest, refusedConnectionReportsConnectFailure)
{
    EXPECT_FALSE(connector->connect(ServerOptions("127.0.0.1", ovtest::unusedLoopbackPort()), 2000));
    EXPECT_EQ(connector->is_connected(), 0);
    EXPECT_EQ(connector->error(), 3);
}

TEST_F(SyncTcpConnectorTest, silentServerTimesOutReadAndDropsConnection)
{
    // The handler holds the connection open without sending, so the read can end only by its
    // deadline.
    LoopbackAcceptor silent([&silent](int) { silent.waitForStop(); });
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", silent.port()), 2000));
    char buf[8];
    EXPECT_EQ(connector->read_some(buf, sizeof buf, kShort), 0);
    EXPECT_EQ(connector->is_connected(), 0);
    EXPECT_EQ(connector->error(), 4);
    EXPECT_FALSE(connector->would_block());
}

TEST_F(SyncTcpConnectorTest, interruptFromAnotherThreadEndsTheReadInsteadOfTheTimeOut)
{
    LoopbackAcceptor silent([&silent](int) { silent.waitForStop(); });
    // Repeated because the thread may post the interrupt before the read starts or during it, and
    // both orders must give the same result.
    for (int round = 0; round < 20; ++round) {
        SharedPtr<SyncTcpConnector> c = kqwf::create_sync_tcp_connector();
        ASSERT_TRUE(c->connect(ServerOptions("127.0.0.1", silent.port()), 2000));
        // Before or during the read: either way the read is what fails.
        std::thread other([&c] { c->interrupt(); });
        char buf[8];
        // The 60 s limit is far longer than the test should take, so a lost interrupt shows up as
        // a long stall and then as code 4.
        EXPECT_EQ(c->read_some(buf, sizeof buf, 60000), 0);
        // The other thread uses c by reference, so it must end before c goes out of scope.
        other.join();
        EXPECT_NE(c->error(), 0);
        EXPECT_NE(c->error(), 4) << "ended by the interrupt, not by the time-out";
        EXPECT_EQ(c->is_connected(), 0);
    }
}

TEST_F(SyncTcpConnectorTest, writeOfNothingReturnsAtOnce)
{
    LoopbackAcceptor server(echo);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    // With nothing to send the write succeeds at once, long before its 10 s limit, and the
    // connection stays up.
    EXPECT_EQ(connector->write("", 0, 10000), 0u);
    EXPECT_EQ(connector->error_value(), 0);
    EXPECT_EQ(connector->is_connected(), 1);
}

TEST_F(SyncTcpConnectorTest, readReturnsPartialCountWhenPeerCloses)
{
    LoopbackAcceptor server([](int fd) { ovtest::sendAll(fd, "abc", 3); });
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    char buf[10];
    // The peer sends 3 of the 10 bytes asked for and closes. The count still reports those 3,
    // though the read as a whole fails and drops the connection.
    EXPECT_EQ(connector->read(buf, sizeof buf, 2000), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(connector->is_connected(), 0);
    EXPECT_EQ(connector->error(), 5);
}

TEST_F(SyncTcpConnectorTest, writeToClosedPeerFailsWithoutRaisingSigpipe)
{
    LoopbackAcceptor server([](int) {}); // closes at once
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    std::string block(256 * 1024, 'x');
    {
        // With the default action in force, a SIGPIPE raised by a write would end the test process
        // instead of going unnoticed.
        ovtest::DefaultSigpipe fatal;
        // The first writes can succeed into kernel buffers before the peer's close is noticed. Up
        // to 50 blocks of 256 KiB, 12.5 MiB in total, give the failure time to appear.
        for (int i = 0; i < 50 && connector->is_connected(); ++i)
            connector->write(block.data(), static_cast<unsigned>(block.size()), 2000);
    }
    EXPECT_EQ(connector->is_connected(), 0);
    EXPECT_EQ(connector->error(), 5);
}

TEST_F(SyncTcpConnectorTest, closeKeepsConnectedFlagAndAllowsReconnect)
{
    LoopbackAcceptor server(echo);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    connector->close();
    // close() leaves the flag set, so callers can't use is_connected() to learn that they closed
    // the connector themselves.
    EXPECT_EQ(connector->is_connected(), 1);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    EXPECT_EQ(roundTrip("again"), "again");
}

TEST_F(SyncTcpConnectorTest, connectWhileConnectedFailsAndCloses)
{
    LoopbackAcceptor server(echo);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    // The second connect is rejected and also tears down the first connection, rather than leaving
    // it usable.
    EXPECT_FALSE(connector->connect(ServerOptions("127.0.0.1", server.port()), 2000));
    EXPECT_EQ(connector->is_connected(), 0);
}

namespace {

// One negotiation: the options given to the connector, the fake proxy's behaviour, and the exact
// bytes it should receive. The request is split around the destination port because the server
// picks that port at run time.
struct SocksCase {
    const char* name;
    int type;
    const char* user;
    const char* password;
    const char* proxyUser; // what the fake proxy demands
    const char* target;    // "127.0.0.1" or "localhost"
    // Address type of the bound address in the proxy's reply: 1 is IPv4, 3 a domain name and 4
    // IPv6.
    int replyAddressType;
    std::string greeting;
    std::string auth;
    // The request without the destination port.
    std::string requestHead;
    std::string requestTail;
};

class SyncTcpConnectorSocks : public ::testing::TestWithParam<SocksCase> {};

} // namespace

TEST_P(SyncTcpConnectorSocks, negotiatesWithExactBytesAndRelays)
{
    const SocksCase& c = GetParam();
    LoopbackAcceptor target(echo);
    FakeSocksServer proxy({c.proxyUser, c.password, FakeSocksServer::Reply::Grant, c.replyAddressType});
    ServerOptions options(c.target, target.port());
    options.proxy.set("127.0.0.1", proxy.port(), c.type, c.user, c.password);
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tcp_connector();
    ASSERT_TRUE(connector->connect(options, 2000));
    const char text[] = "through";
    ASSERT_EQ(connector->write(text, 7, 2000), 7u);
    // The buffer takes exactly the 7 echoed bytes. If negotiation left part of the proxy's reply
    // unread, those bytes would come first and the comparison would fail.
    char buf[7];
    ASSERT_EQ(connector->read(buf, 7, 2000), 7u);
    EXPECT_EQ(std::string(buf, 7), "through");
    auto sessions = proxy.sessions();
    // A single session shows that the connector negotiated once, without a second attempt.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].greeting, c.greeting);
    EXPECT_EQ(sessions[0].auth, c.auth);
    // SOCKS4 puts the port before the address and SOCKS5 puts it last, so SOCKS4 rows carry a tail
    // and SOCKS5 rows leave it empty.
    EXPECT_EQ(sessions[0].request, c.requestHead + portBytes(target.port()) + c.requestTail);
}

// In the credentials row the greeting 5, 2, 0, 2 is version 5 with two methods, none and user name
// with password. The login is 1, then 5 and "alice", then 6 and "secret", each text after its
// length. The request 5, 1, 0, 3, 9 asks for a connect to a 9-byte host name, "localhost". A user
// without a password offers method 0 alone. For SOCKS4 the given user is not sent, so the user
// field is just its closing 0.
INSTANTIATE_TEST_SUITE_P(
    SyncTcpConnectorTest, SyncTcpConnectorSocks,
    ::testing::Values(SocksCase{"socks4Address", 4, "ignored", "pw", "", "127.0.0.1", 1, "", "",
                                wireBytes({4, 1}), wireBytes({127, 0, 0, 1, 0})},
                      SocksCase{"socks4aHostName", 4, "", "", "", "localhost", 1, "", "", wireBytes({4, 1}),
                                wireBytes({0, 0, 0, 1, 0}) + "localhost" + wireBytes({0})},
                      SocksCase{"socks5NoAuth", 5, "", "", "", "127.0.0.1", 1, wireBytes({5, 1, 0}), "",
                                wireBytes({5, 1, 0, 1, 127, 0, 0, 1}), ""},
                      SocksCase{"socks5UserWithoutPasswordOffersNoAuth", 5, "bob", "", "", "127.0.0.1", 1,
                                wireBytes({5, 1, 0}), "", wireBytes({5, 1, 0, 1, 127, 0, 0, 1}), ""},
                      SocksCase{"socks5WithCredentials", 5, "alice", "secret", "alice", "localhost", 1,
                                wireBytes({5, 2, 0, 2}), wireBytes({1, 5}) + "alice" + wireBytes({6}) + "secret",
                                wireBytes({5, 1, 0, 3, 9}) + "localhost", ""},
                      SocksCase{"socks5DomainBoundAddress", 5, "", "", "", "127.0.0.1", 3, wireBytes({5, 1, 0}),
                                "", wireBytes({5, 1, 0, 1, 127, 0, 0, 1}), ""},
                      SocksCase{"socks5Ipv6BoundAddress", 5, "", "", "", "127.0.0.1", 4, wireBytes({5, 1, 0}), "",
                                wireBytes({5, 1, 0, 1, 127, 0, 0, 1}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncTcpConnectorProxyTest, refusingProxyFailsWithConnectError)
{
    FakeSocksServer proxy({"", "", FakeSocksServer::Reply::Refuse});
    // This destination is handed to the proxy in the request; the connector itself opens no
    // connection to port 80.
    ServerOptions options("127.0.0.1", 80);
    options.proxy.set("127.0.0.1", proxy.port(), 5, "", "");
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tcp_connector();
    EXPECT_FALSE(connector->connect(options, 2000));
    EXPECT_EQ(connector->is_connected(), 0);
    // The TCP connection to the proxy succeeded, so this 3 comes from negotiate_proxy turning the
    // refusal into connection_refused.
    EXPECT_EQ(connector->error(), 3);
}

TEST(SyncTcpConnectorProxyTest, wrongPasswordFails)
{
    FakeSocksServer proxy({"alice", "secret"});
    ServerOptions options("127.0.0.1", 80);
    // The user name matches what the proxy demands and the password does not, so the failure comes
    // from the login step.
    options.proxy.set("127.0.0.1", proxy.port(), 5, "alice", "wrong");
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tcp_connector();
    EXPECT_FALSE(connector->connect(options, 2000));
    EXPECT_EQ(connector->error(), 3);
}

TEST(SyncTcpConnectorProxyTest, silentProxyTimesOutEachStep)
{
    FakeSocksServer proxy({"", "", FakeSocksServer::Reply::Silent});
    ServerOptions options("127.0.0.1", 80);
    options.proxy.set("127.0.0.1", proxy.port(), 5, "", "");
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tcp_connector();
    // The step limit is not part of the SyncTcpConnector interface, hence the cast to the concrete
    // class. Without it the silent proxy would hold the test for the default 30 s, since the 2000
    // ms given to connect does not limit the SOCKS steps.
    static_cast<kqwf::SyncTcpConnectorImpl*>(connector.get())->set_socks_timeout(kShort);
    EXPECT_FALSE(connector->connect(options, 2000));
    EXPECT_EQ(connector->is_connected(), 0);
    // The time-out survives the failed negotiation instead of becoming the general connect
    // failure, 3.
    EXPECT_EQ(connector->error(), 4);
}

TEST(SyncTcpConnectorProxyTest, disabledProxyConnectsDirectly)
{
    LoopbackAcceptor server(echo);
    FakeSocksServer proxy;
    ServerOptions options("127.0.0.1", server.port());
    options.proxy.address.set("127.0.0.1", proxy.port()); // set but not enabled
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tcp_connector();
    ASSERT_TRUE(connector->connect(options, 2000));
    // An address alone must not route traffic through the proxy; with no session recorded, the
    // connection went straight to the server.
    EXPECT_TRUE(proxy.sessions().empty());
}

} // namespace
} // namespace sync_tcp_connector_test
