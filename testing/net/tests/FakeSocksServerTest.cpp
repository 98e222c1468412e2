/*
 * Speaks the SOCKS protocol to the fake proxy byte by byte, as a client over loopback would, and
 * checks both the answers on the wire and what the proxy notes down in its sessions. The granted
 * cases put an echoing target behind the proxy, so text that comes back proves that the tunnel
 * works in both directions. Each exchange has to keep the protocol's order: greeting, optional
 * login and request for version 5, a single request for version 4. Every answer is read in full
 * before the next step, since leftover bytes would be taken for the following answer.
 */
#include "testing/net/FakeSocksServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace fake_socks_server_test {
namespace {

using namespace ovtest;

namespace {

// A target that echoes what it gets.
struct EchoTarget {
    // The loop ends when recv returns 0 or an error, so the handler finishes once the proxy closes
    // its side.
    LoopbackAcceptor acceptor{[](int fd) {
        char buf[256];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            sendAll(fd, buf, static_cast<size_t>(n));
    }};
};

struct Client {
    int fd;
    explicit Client(int port) : fd(connectLoopback(port)) {}
    ~Client() { ::close(fd); }
    bool send(const std::string& s) { return sendAll(fd, s.data(), s.size()); }
    std::string recv(size_t n)
    {
        // A short read gives an empty string instead of the part that arrived, so a comparison
        // with the expected bytes fails plainly.
        std::string s(n, '\0');
        return recvAll(fd, s.data(), n) ? s : std::string();
    }
};

} // namespace

TEST(FakeSocksServerTest, socks5WithoutAuthRecordsBytesAndRelays)
{
    EchoTarget target;
    FakeSocksServer proxy;
    Client c(proxy.port());
    ASSERT_TRUE(c.send(wireBytes({5, 1, 0})));
    EXPECT_EQ(c.recv(2), wireBytes({5, 0}));
    // Version 5, command 1 (connect), a reserved 0, address type 1 (IPv4), four address bytes,
    // then the port.
    std::string request = wireBytes({5, 1, 0, 1, 127, 0, 0, 1}) + portBytes(target.acceptor.port());
    ASSERT_TRUE(c.send(request));
    // A reply with an IPv4 address takes 4 + 4 + 2 = 10 bytes. Only version and status are
    // compared, but all ten must be read, or the rest would come in front of the echoed "ping".
    EXPECT_EQ(c.recv(10).substr(0, 2), wireBytes({5, 0}));
    ASSERT_TRUE(c.send("ping"));
    EXPECT_EQ(c.recv(4), "ping");
    auto sessions = proxy.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].greeting, wireBytes({5, 1, 0}));
    EXPECT_EQ(sessions[0].request, request);
    EXPECT_EQ(sessions[0].host, "127.0.0.1");
    EXPECT_EQ(sessions[0].port, target.acceptor.port());
    EXPECT_TRUE(sessions[0].granted);
}

TEST(FakeSocksServerTest, socks5WithCredentialsChecksThemAndAcceptsHostNames)
{
    EchoTarget target;
    FakeSocksServer proxy({"alice", "secret", FakeSocksServer::Reply::Grant, 3});
    Client c(proxy.port());
    c.send(wireBytes({5, 2, 0, 2}));
    EXPECT_EQ(c.recv(2), wireBytes({5, 2}));
    // The login message has its own version, 1, and a length byte before each text: 5 for "alice",
    // 6 for "secret".
    std::string auth = wireBytes({1, 5}) + "alice" + wireBytes({6}) + "secret";
    c.send(auth);
    EXPECT_EQ(c.recv(2), wireBytes({1, 0}));
    c.send(wireBytes({5, 1, 0, 3, 9}) + "localhost" + portBytes(target.acceptor.port()));
    EXPECT_EQ(c.recv(4), wireBytes({5, 0, 0, 3}));
    // The reply's address is a host name here: one length byte, nine characters and two port
    // bytes. Skipping the length byte leaves "localhost".
    EXPECT_EQ(c.recv(1 + 9 + 2).substr(1, 9), "localhost");
    c.send("x");
    EXPECT_EQ(c.recv(1), "x");
    ASSERT_EQ(proxy.sessions().size(), 1u);
    EXPECT_EQ(proxy.sessions()[0].auth, auth);
    EXPECT_EQ(proxy.sessions()[0].host, "localhost");
}

TEST(FakeSocksServerTest, relayHostReplacesTheRequestedTarget)
{
    EchoTarget target;
    FakeSocksServer::Options options;
    options.relayHost = "127.0.0.1";
    options.relayPort = target.acceptor.port();
    FakeSocksServer proxy(options);
    Client c(proxy.port());
    c.send(wireBytes({5, 1, 0}));
    EXPECT_EQ(c.recv(2), wireBytes({5, 0}));
    // The session must keep the name and port asked for, while the echo below can only come from
    // the target set as relayHost and relayPort. 12 is the length of "only.a.proxy".
    c.send(wireBytes({5, 1, 0, 3, 12}) + "only.a.proxy" + portBytes(5222));
    EXPECT_EQ(c.recv(10).substr(0, 2), wireBytes({5, 0}));
    c.send("relayed");
    EXPECT_EQ(c.recv(7), "relayed");
    ASSERT_EQ(proxy.sessions().size(), 1u);
    EXPECT_EQ(proxy.sessions()[0].host, "only.a.proxy");
    EXPECT_EQ(proxy.sessions()[0].port, 5222);
    EXPECT_TRUE(proxy.sessions()[0].granted);
}

TEST(FakeSocksServerTest, socks5WrongPasswordIsRefused)
{
    FakeSocksServer proxy({"alice", "secret"});
    Client c(proxy.port());
    c.send(wireBytes({5, 2, 0, 2}));
    EXPECT_EQ(c.recv(2), wireBytes({5, 2}));
    c.send(wireBytes({1, 5}) + "alice" + wireBytes({3}) + "bad");
    EXPECT_EQ(c.recv(2), wireBytes({1, 1}));
    EXPECT_FALSE(proxy.sessions().at(0).granted);
}

TEST(FakeSocksServerTest, socks5OfferWithoutTheRequiredMethodIsRejected)
{
    FakeSocksServer proxy({"alice", "secret"});
    Client c(proxy.port());
    c.send(wireBytes({5, 1, 0}));
    // 0xFF is the protocol's answer for no acceptable method: the client offered only 0, no login,
    // while this proxy has credentials set.
    EXPECT_EQ(c.recv(2), wireBytes({5, 0xFF}));
}

TEST(FakeSocksServerTest, socks4AndSocks4aAreParsed)
{
    EchoTarget target;
    FakeSocksServer proxy;
    int port = target.acceptor.port();
    {
        Client c(proxy.port());
        // Version 4 puts the port before the address and ends the user id, "id", with a zero byte.
        c.send(wireBytes({4, 1}) + portBytes(port) + wireBytes({127, 0, 0, 1}) + "id" + wireBytes({0}));
        EXPECT_EQ(c.recv(8).substr(0, 2), wireBytes({0, 90}));
    }
    {
        Client c(proxy.port());
        c.send(wireBytes({4, 1}) + portBytes(port) + wireBytes({0, 0, 0, 1, 0}) + "localhost" + wireBytes({0}));
        EXPECT_EQ(c.recv(8).substr(0, 2), wireBytes({0, 90}));
    }
    auto sessions = proxy.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].version, 4);
    EXPECT_EQ(sessions[0].host, "127.0.0.1");
    EXPECT_EQ(sessions[1].host, "localhost");
    EXPECT_EQ(sessions[1].port, port);
}

TEST(FakeSocksServerTest, refusingProxyAnswersWithFailureCodes)
{
    FakeSocksServer proxy({"", "", FakeSocksServer::Reply::Refuse});
    Client c4(proxy.port());
    c4.send(wireBytes({4, 1, 0, 80, 127, 0, 0, 1, 0}));
    // Version 4 replies are eight bytes with the status second: 90 is granted, 91 is refused.
    EXPECT_EQ(c4.recv(8).substr(0, 2), wireBytes({0, 91}));
    Client c5(proxy.port());
    c5.send(wireBytes({5, 1, 0}));
    // Takes the method answer off the stream, so that the ten bytes read next are the reply to the
    // request.
    c5.recv(2);
    c5.send(wireBytes({5, 1, 0, 1, 127, 0, 0, 1, 0, 80}));
    EXPECT_EQ(c5.recv(10).substr(0, 2), wireBytes({5, 5}));
}

TEST(FakeSocksServerTest, unreachableTargetIsRefused)
{
    FakeSocksServer proxy;
    Client c(proxy.port());
    // The proxy itself is willing to connect here; it is the failed connection to the target that
    // must come out as 91.
    c.send(wireBytes({4, 1}) + portBytes(unusedLoopbackPort()) + wireBytes({127, 0, 0, 1, 0}));
    EXPECT_EQ(c.recv(8).substr(0, 2), wireBytes({0, 91}));
}

} // namespace
} // namespace fake_socks_server_test
