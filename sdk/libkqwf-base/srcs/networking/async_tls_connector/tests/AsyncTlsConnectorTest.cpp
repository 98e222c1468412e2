/*
 * Runs the TLS connector against local echo servers and checks what its handler gets to see: good
 * and bad certificates, a server without TLS, refused and unresolvable addresses, and writes made
 * before the connection exists. The fixture owns a test CA, an I/O thread and a recording handler;
 * a test creates a connector, starts it or writes to it, then waits for recorded events, because
 * the work happens on the I/O thread. The CA path goes through process-wide settings, set before
 * and reset after a test.
 */
#include "networking/async_tls_connector/async_tls_connector.h"
#include "networking/async_tls_connector/async_tls_connector_impl.h"
#include "networking/tls_settings/tls_settings.h"

#include "base/buffer/stand_allocator.h"
#include "testing/StdoutCapture.h"
#include "testing/asyncnet/EchoServer.h"
#include "testing/asyncnet/IoThread.h"
#include "testing/asyncnet/Polling.h"
#include "testing/asyncnet/RecordingHandler.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace async_tls_connector_test {
namespace {

using namespace kqwf;
using ovtest::EchoServer;
using ovtest::RecordingHandler;
using ovtest::waitUntil;
using ovtest::TestCa;

namespace {

class AsyncTlsConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { set_tls_verify_settings(TlsVerifySettings{true, ca.caCertPath()}); }
    // Both reconnect options go off before stop(), or a timer tick or a queued write could open a
    // new connection. Dropping the reference then lets the connector die once its last callback is
    // gone, which the handler records as "destroy".
    void TearDown() override
    {
        if (connector) {
            connector->set_persistent(false);
            connector->set_reconnect(false);
            connector->stop();
            connector = SharedPtr<ITLSConnector>();
            EXPECT_TRUE(handler->waitFor("destroy"));
        }
        set_tls_verify_settings(TlsVerifySettings());
    }

    EchoServer::Tls tlsOf(const TestCa::ServerCert& cert)
    {
        return EchoServer::Tls{cert.certPath, cert.keyPath};
    }
    // Method 5 falls under "anything else", so these tests use TLS 1.2. The timer is not kept
    // after a close, and the idle timeout is 60 seconds.
    void create(int port, bool verify = true, const char* host = "127.0.0.1", bool persistent = false)
    {
        connector = create_async_tls_connector(io.io(), handler, 0, 5, host, port, verify, persistent, false,
                                               60, StandAllocator::instance());
    }
    AsyncTLSConnectorImpl* impl() { return static_cast<AsyncTLSConnectorImpl*>(connector.get()); }
    // A failed handshake shows as a close with neither a connect nor a read before it. ASSERT_TRUE
    // leaves this helper only, not the calling test.
    void expectFailedHandshake()
    {
        ASSERT_TRUE(handler->waitFor("close"));
        EXPECT_EQ(handler->count("connect"), 0u);
        EXPECT_EQ(handler->count("read"), 0u);
        EXPECT_FALSE(connector->is_connected());
        // Polled, since the I/O thread may lower the count after the close was recorded.
        EXPECT_TRUE(waitUntil([&] { return impl()->connecting() == 0; }));
    }

    // Members are destroyed in reverse order, so the connector reference goes before the I/O
    // thread, and the CA goes last.
    TestCa ca;
    ovtest::IoThread io;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    SharedPtr<ITLSConnector> connector;
};

class AsyncTlsConnectorHostTest : public AsyncTlsConnectorTest,
                                  public ::testing::WithParamInterface<const char*> {};

// One server certificate has to match both an IP address and a DNS name.
TEST_P(AsyncTlsConnectorHostTest, verifiedHandshakeConnectsAndEchoes)
{
    EchoServer server(tlsOf(ca.server()));
    create(server.port(), true, GetParam());
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector->write("secret", 6);
    ASSERT_TRUE(handler->waitForData(6));
    EXPECT_EQ(handler->data(), "secret");
    EXPECT_EQ(handler->events().front(), "connect");
    EXPECT_EQ(impl()->connecting(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, AsyncTlsConnectorHostTest, ::testing::Values("127.0.0.1", "localhost"));

struct BadCertCase {
    const char* name;
    TestCa::Kind kind;
};

class AsyncTlsConnectorBadCertTest : public AsyncTlsConnectorTest,
                                     public ::testing::WithParamInterface<BadCertCase> {};

// The log text is checked too, as a close alone would not tell a failed handshake from a failed
// connect.
TEST_P(AsyncTlsConnectorBadCertTest, rejectsCertificateWhenVerifying)
{
    EchoServer server(tlsOf(ca.issue(GetParam().kind)));
    ovtest::StdoutCapture capture;
    create(server.port(), true);
    connector->start();
    expectFailedHandshake();
    EXPECT_NE(capture.take().find("CAsyncClientTLSConnector::SSL handle_handshake failed."),
              std::string::npos);
}

// The same three certificates must pass once verification is off.
TEST_P(AsyncTlsConnectorBadCertTest, acceptsCertificateWhenVerificationIsOff)
{
    EchoServer server(tlsOf(ca.issue(GetParam().kind)));
    create(server.port(), false);
    connector->start();
    ASSERT_TRUE(handler->waitFor("connect"));
    connector->write("x", 1);
    EXPECT_TRUE(handler->waitForData(1));
}

// The case name becomes the test's suffix, so it must stay unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Kinds, AsyncTlsConnectorBadCertTest,
                         ::testing::Values(BadCertCase{"expired", TestCa::Kind::Expired},
                                           BadCertCase{"wrongHost", TestCa::Kind::WrongHost},
                                           BadCertCase{"selfSigned", TestCa::Kind::SelfSigned}),
                         [](const ::testing::TestParamInfo<BadCertCase>& info) { return info.param.name; });

// Verification is off, so the failure comes from the missing TLS and not from a certificate.
TEST_F(AsyncTlsConnectorTest, plainServerFailsTheHandshake)
{
    EchoServer server;
    create(server.port(), false);
    connector->start();
    expectFailedHandshake();
}

TEST_F(AsyncTlsConnectorTest, refusedConnectIsReadOfZeroBytesThenClose)
{
    create(ovtest::unusedLoopbackPort());
    connector->start();
    ASSERT_TRUE(handler->waitFor("close"));
    EXPECT_EQ(handler->events(), RecordingHandler::failedConnect(ECONNREFUSED));
    EXPECT_EQ(impl()->connecting(), 0u);
}

// Port -1 fails before a socket is opened, so connect_failed() has to report the close itself. The
// event reads "read:", an error code, ":0"; the code is left unchecked.
TEST_F(AsyncTlsConnectorTest, unresolvableAddressReportsWithoutSocketAndCloses)
{
    ovtest::StdoutCapture capture;
    create(-1);
    connector->start();
    ASSERT_TRUE(handler->waitFor("close"));
    EXPECT_NE(capture.take().find("native socket does not open"), std::string::npos);
    const auto events = handler->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].rfind("read:", 0), 0u);
    EXPECT_EQ(events[0].substr(events[0].size() - 2), ":0");
    EXPECT_EQ(impl()->connecting(), 0u);
}

// Without set_reconnect(true) the early writes only queue up. The connection is persistent because
// handle_write() goes on to the next queued buffer only then.
TEST_F(AsyncTlsConnectorTest, writesBeforeHandshakeGoOutAfterConnect)
{
    EchoServer server(tlsOf(ca.server()));
    create(server.port(), true, "127.0.0.1", true);
    connector->write("ab", 2);
    connector->write("cd", 2);
    connector->start();
    ASSERT_TRUE(handler->waitForData(4));
    EXPECT_EQ(handler->data(), "abcd");
    EXPECT_EQ(handler->events().front(), "connect");
}

// There is no start() here: the first queued write triggers the connect, and the later ones must
// find an attempt in flight or a live connection.
TEST_F(AsyncTlsConnectorTest, severalWritesWhileDisconnectedStartOneConnect)
{
    EchoServer server(tlsOf(ca.server()));
    create(server.port(), true, "127.0.0.1", true);
    connector->set_reconnect(true);
    connector->write("1", 1);
    connector->write("2", 1);
    connector->write("3", 1);
    ASSERT_TRUE(handler->waitForData(3));
    EXPECT_EQ(handler->data(), "123");
    EXPECT_EQ(handler->count("connect"), 1u);
    EXPECT_TRUE(waitUntil([&] { return server.accepted() == 1; }));
}

TEST_F(AsyncTlsConnectorTest, answersItsTypeAndSide)
{
    create(1);
    EXPECT_EQ(connector->connection_type(), 2);
    EXPECT_TRUE(connector->is_client_side());
    EXPECT_EQ(connector->idle_timeout(), 60);
}

// Addresses are compared because contexts are shared per method. A maximum version of 0 means
// OpenSSL has no fixed upper limit set.
TEST(AsyncTlsContextTest, methodsOutsideOneToFourShareTheTls12Context)
{
    EXPECT_EQ(&async_tls_context(0), &async_tls_context(5));
    EXPECT_EQ(&async_tls_context(99), &async_tls_context(5));
    EXPECT_NE(&async_tls_context(3), &async_tls_context(5));
    EXPECT_EQ(SSL_CTX_get_max_proto_version(async_tls_context(5).native_handle()), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_max_proto_version(async_tls_context(3).native_handle()), 0);
}

} // namespace

} // namespace
} // namespace async_tls_connector_test
