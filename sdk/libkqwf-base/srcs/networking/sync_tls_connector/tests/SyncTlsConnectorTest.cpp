/*
 * Drives the TLS connector against local fake servers whose certificates come from a test CA. The
 * tests cover the certificate checks, the method selectors, the handshake time-out, a SOCKS proxy
 * and reconnecting. The verify settings are process-wide and are read when a connector is made, so
 * a test stores them first, then creates its connector, and the fixture restores the defaults
 * afterwards.
 */
#include "networking/sync_tls_connector/sync_tls_connector.h"
#include "networking/tls_settings/tls_settings.h"

#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakeSocksServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace sync_tls_connector_test {
namespace {

using kqwf::ServerOptions;
using kqwf::SharedPtr;
using kqwf::SyncTcpConnector;
using ovtest::FakeHttpServer;
using ovtest::TestCa;

namespace {

// Asking for Connection: close lets exchange() read up to the end of the connection instead of
// waiting out its last read.
const char kRequest[] = "GET /t HTTP/1.1\r\nConnection: close\r\n\r\n";

class SyncTlsConnectorTest : public ::testing::Test {
protected:
    // One CA serves the whole suite, so its keys and certificates aren't made anew for each test.
    static void SetUpTestSuite() { s_ca = std::make_unique<TestCa>(); }
    static void TearDownTestSuite() { s_ca.reset(); }
    // Settings left behind would change the checks of whichever test runs next.
    void TearDown() override { kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings()); }

    // Call this before create_sync_tls_connector(), whose constructor takes a copy of the
    // settings.
    static void trustTestCa(bool verify = true)
    {
        kqwf::TlsVerifySettings settings;
        settings.verify_peer = verify;
        settings.ca_file = s_ca->caCertPath();
        kqwf::set_tls_verify_settings(settings);
    }

    static std::unique_ptr<FakeHttpServer> serverWith(const TestCa::ServerCert& cert)
    {
        auto server = std::make_unique<FakeHttpServer>(FakeHttpServer::Tls{cert.certPath, cert.keyPath});
        ovtest::HttpReply reply;
        reply.body = "secret";
        server->setDefaultReply(reply);
        return server;
    }

    // Sends a request and returns the whole reply.
    static std::string exchange(SyncTcpConnector& connector)
    {
        // strlen leaves out the terminating zero, which sizeof would have sent as an extra byte.
        unsigned size = static_cast<unsigned>(std::strlen(kRequest));
        if (connector.write(kRequest, size, 2000) != size)
            return "write failed";
        std::string out;
        char buf[256];
        // The reply may come in several pieces, so reading goes on until a result of 0 or less,
        // which stands for the end as well as for an error or time-out.
        for (int n; (n = connector.read_some(buf, sizeof buf, 2000)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

    static std::unique_ptr<TestCa> s_ca;
};

std::unique_ptr<TestCa> SyncTlsConnectorTest::s_ca;

} // namespace

TEST_F(SyncTlsConnectorTest, verifiedConnectionCarriesApplicationBytes)
{
    trustTestCa();
    auto server = serverWith(s_ca->server());
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(5);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server->port()), 2000));
    // The exact match shows that the whole reply came through decrypted: "secret" is 6 bytes, as
    // Content-Length says.
    EXPECT_EQ(exchange(*connector), "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].raw, kRequest);
}

// Takes the path for names: "localhost" doesn't parse as an address, so it is sent as server name
// and then compared with the names in the certificate.
TEST_F(SyncTlsConnectorTest, hostNameIsCheckedAgainstTheCertificateName)
{
    trustTestCa();
    auto server = serverWith(s_ca->server());
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(5);
    EXPECT_TRUE(connector->connect(ServerOptions("localhost", server->port()), 2000));
}

namespace {

// One certificate and one choice of settings, with the result connect() should give. trustCa
// decides whether the settings name the test CA, and verify whether the peer is checked at all.
struct PeerCase {
    const char* name;
    TestCa::Kind kind;
    bool trustCa;
    bool verify;
    bool accepted;
};

class SyncTlsConnectorPeers : public SyncTlsConnectorTest, public ::testing::WithParamInterface<PeerCase> {};

} // namespace

TEST_P(SyncTlsConnectorPeers, peerCertificateIsAcceptedOnlyWhenItVerifies)
{
    const PeerCase& c = GetParam();
    // Without trustCa the settings don't point at the test CA, so even a Valid certificate is
    // refused while verify is on.
    if (c.trustCa)
        trustTestCa(c.verify);
    else
        kqwf::set_tls_verify_settings({c.verify, ""});
    auto server = serverWith(s_ca->issue(c.kind));
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(5);
    EXPECT_EQ(connector->connect(ServerOptions("127.0.0.1", server->port()), 2000), c.accepted);
    if (!c.accepted) {
        // A refused certificate gives error 1, unlike the 4 that a handshake time-out gives below.
        EXPECT_EQ(connector->error(), 1);
        EXPECT_TRUE(server->requests().empty());
    }
}

// The first five rows have the checks on, and only a valid certificate from the trusted CA passes.
// The last two turn them off with a bad chain and with a bad host name, since one setting must
// disable both checks.
INSTANTIATE_TEST_SUITE_P(
    SyncTlsConnectorTest, SyncTlsConnectorPeers,
    ::testing::Values(PeerCase{"valid", TestCa::Kind::Valid, true, true, true},
                      PeerCase{"expired", TestCa::Kind::Expired, true, true, false},
                      PeerCase{"wrongHost", TestCa::Kind::WrongHost, true, true, false},
                      PeerCase{"selfSigned", TestCa::Kind::SelfSigned, true, true, false},
                      PeerCase{"unknownCa", TestCa::Kind::Valid, false, true, false},
                      PeerCase{"checksOffAcceptsSelfSigned", TestCa::Kind::SelfSigned, false, false, true},
                      PeerCase{"checksOffAcceptsWrongHost", TestCa::Kind::WrongHost, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The parameter is the method selector. 0, 5 and 99 take the default TLS 1.2 branch, 3 negotiates
// the version, and 1 goes through the fallback.
class SyncTlsConnectorMethods : public SyncTlsConnectorTest, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(SyncTlsConnectorMethods, selectorGivesAWorkingClient)
{
    trustTestCa();
    auto server = serverWith(s_ca->server());
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(GetParam());
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server->port()), 2000));
    EXPECT_NE(exchange(*connector).find("secret"), std::string::npos);
}

// SSL 3.0 (1) is missing from this OpenSSL and falls back to TLS 1.2.
INSTANTIATE_TEST_SUITE_P(SyncTlsConnectorTest, SyncTlsConnectorMethods, ::testing::Values(0, 1, 3, 5, 99));

// The TCP connect succeeds and then nothing answers, so it is the handshake that uses up its 200
// ms.
TEST_F(SyncTlsConnectorTest, silentServerTimesOutTheHandshake)
{
    trustTestCa();
    // The handler needs the acceptor it is being passed to, which has no address yet. It reads
    // self only once a client connects, and that happens after the assignment below.
    ovtest::LoopbackAcceptor* self = nullptr;
    ovtest::LoopbackAcceptor silent([&self](int) { self->waitForStop(); });
    self = &silent;
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(5);
    EXPECT_FALSE(connector->connect(ServerOptions("127.0.0.1", silent.port()), 200));
    EXPECT_EQ(connector->error(), 4);
    // The failed handshake closes the connector, but close() leaves the connected flag set, so the
    // flag alone doesn't tell that the link is usable.
    EXPECT_EQ(connector->is_connected(), 1);
}

// The SOCKS exchange is part of the TCP step, so the handshake afterwards runs with the target
// server and its certificate is checked against "localhost", not against the proxy's address.
TEST_F(SyncTlsConnectorTest, tlsRunsThroughSocksProxy)
{
    trustTestCa();
    auto server = serverWith(s_ca->server());
    ovtest::FakeSocksServer proxy;
    ServerOptions options("localhost", server->port());
    options.proxy.set("127.0.0.1", proxy.port(), 5, "", "");
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(5);
    ASSERT_TRUE(connector->connect(options, 2000));
    EXPECT_NE(exchange(*connector).find("secret"), std::string::npos);
    // The proxy receives the name itself rather than an address resolved on the client.
    EXPECT_EQ(proxy.sessions().at(0).host, "localhost");
}

// The same connector object must be able to connect again after close(), with a fresh handshake
// that carries data.
TEST_F(SyncTlsConnectorTest, closeLeavesConnectedFlagAndNewConnectWorks)
{
    trustTestCa();
    auto server = serverWith(s_ca->server());
    SharedPtr<SyncTcpConnector> connector = kqwf::create_sync_tls_connector(5);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server->port()), 2000));
    connector->close();
    EXPECT_EQ(connector->is_connected(), 1);
    ASSERT_TRUE(connector->connect(ServerOptions("127.0.0.1", server->port()), 2000));
    EXPECT_NE(exchange(*connector).find("secret"), std::string::npos);
}

} // namespace
} // namespace sync_tls_connector_test
