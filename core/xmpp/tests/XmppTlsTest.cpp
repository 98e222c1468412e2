/*
 * Runs the XmppTls client through real handshakes with OpenSSL servers on loopback, covering
 * certificate checks, timeouts, buffered data and writes to a closed peer. The fixture's
 * handshake() connects and fills the shared socket and TLS handle, and readSome() and the test
 * bodies then work on that pair until TearDown releases it. Server state a test looks at is
 * settled only after a reply has come back, so a round trip comes before such checks.
 */
#include "core/xmpp/XmppTls.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppSock.h"
#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <csignal>
#include <mutex>
#include <string>
#include <unistd.h>

namespace xmpp_tls_test {

namespace {

using ovtest::TestCa;

// TLS server on loopback: handshakes with the given certificate, then echoes;
// "burst" makes it answer one read with two records' worth in one write.
class TlsEchoServer {
public:
    explicit TlsEchoServer(const TestCa::ServerCert& cert) : m_ctx(SSL_CTX_new(TLS_server_method()))
    {
        SSL_CTX_use_certificate_chain_file(m_ctx, cert.certPath.c_str());
        SSL_CTX_use_PrivateKey_file(m_ctx, cert.keyPath.c_str(), SSL_FILETYPE_PEM);
        // Created last, because serve() needs the context with its certificate and key already
        // loaded.
        m_acceptor = std::make_unique<ovtest::LoopbackAcceptor>([this](int fd) { serve(fd); });
    }
    ~TlsEchoServer()
    {
        // Stopped before the context is freed, since a connection served later would call SSL_new
        // on freed memory.
        m_acceptor->stop();
        SSL_CTX_free(m_ctx);
    }
    int port() const { return m_acceptor->port(); }
    // The server name the client sent (SNI), once a handshake is done.
    std::string serverName() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sni;
    }

private:
    void serve(int fd)
    {
        SSL* ssl = SSL_new(m_ctx);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            {
                const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
                // Stored before the first echo, so a test that has read a reply is sure to see the
                // name. A client that sent none leaves an empty string.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sni = name ? name : "";
            }
            char buf[256];
            int n;
            while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) {
                std::string reply(buf, static_cast<size_t>(n));
                if (reply == "burst")
                    reply = "AAAABBBB";
                // The eight burst bytes go out in one write as one record, so a client reading
                // four leaves four already decrypted.
                SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            }
        }
        SSL_free(ssl);
    }
    SSL_CTX* m_ctx;
    mutable std::mutex m_mutex;
    std::string m_sni;
    std::unique_ptr<ovtest::LoopbackAcceptor> m_acceptor;
};

class XmppTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { XmppCtx_Init(); }
    void SetUp() override { ctx = XmppCtx_New(nullptr, nullptr); }
    void TearDown() override
    {
        // Released in reverse order of creation: the TLS object uses the socket and was made from
        // the context.
        XmppTls_Free(tls);
        if (sock >= 0)
            XmppSock_Close(sock);
        XmppCtx_Destroy(ctx);
    }
    // Connects and runs the handshake; its result.
    int handshake(int port, XmppTlsConfig cfg)
    {
        XmppSock_Connect(&sock, "127.0.0.1", static_cast<unsigned short>(port));
        // An ASSERT cannot be used in a function that returns a value, so a failed wait is
        // recorded and the handshake is still tried.
        EXPECT_EQ(XmppSock_WaitWritable(sock, 5000), 1);
        tls = XmppTls_New(ctx, sock, &cfg);
        if (!tls)
            return -1;
        return XmppTls_Start(tls);
    }
    // Reads once data arrives; records such as session tickets only make the
    // read retryable, as the event loop sees them.
    std::string readSome(size_t max)
    {
        // max must not exceed these 64 bytes, as it is passed on as the buffer's size.
        char buf[64];
        for (int tries = 0; tries < 50; ++tries) {
            int n = XmppTls_Read(tls, buf, max);
            if (n > 0)
                return std::string(buf, static_cast<size_t>(n));
            // A final error ends the loop at once; that and fifty retryable reads both give an
            // empty string, which fails the caller's comparison.
            if (!XmppTls_IsRecoverable(XmppTls_GetError(tls)))
                break;
        }
        return std::string();
    }

    TestCa ca;
    XmppCtx* ctx = nullptr;
    XmppTls* tls = nullptr;
    int sock = -1;
};

TEST_F(XmppTlsTest, verifiedHandshakeCarriesData)
{
    TlsEchoServer server(ca.server());
    // The settings are, in order, the verification switch, the CA file, the expected server name
    // and the handshake timeout.
    ASSERT_EQ(handshake(server.port(), {1, ca.caCertPath().c_str(), "localhost", 5000}), 1);
    EXPECT_EQ(XmppTls_GetVerifyResult(tls), X509_V_OK);
    EXPECT_EQ(XmppTls_Write(tls, "hello", 5), 5);
    EXPECT_EQ(readSome(64), "hello");
    EXPECT_EQ(server.serverName(), "localhost");
}

TEST_F(XmppTlsTest, ipAddressNameIsVerifiedAgainstCertificate)
{
    TlsEchoServer server(ca.server());
    EXPECT_EQ(handshake(server.port(), {1, ca.caCertPath().c_str(), "127.0.0.1", 5000}), 1);
    // The echo proves the server has finished its handshake and recorded the name; without it, the
    // empty name below could just mean it was read too early.
    XmppTls_Write(tls, "x", 1);
    EXPECT_EQ(readSome(64), "x");
    // Addresses are not sent as SNI.
    EXPECT_EQ(server.serverName(), "");
}

// With useCa false no CA file is given, so even a valid certificate is refused because its issuer
// is unknown.
struct BadCertCase {
    const char* name;
    TestCa::Kind kind;
    bool useCa;
};

class XmppTlsBadCertTest : public XmppTlsTest, public ::testing::WithParamInterface<BadCertCase> {};

TEST_P(XmppTlsBadCertTest, rejectedByDefaultAcceptedWhenChecksAreOff)
{
    const BadCertCase& c = GetParam();
    TestCa::ServerCert cert = c.kind == TestCa::Kind::Valid ? ca.server() : ca.issue(c.kind);
    TlsEchoServer server(cert);
    const char* caFile = c.useCa ? ca.caCertPath().c_str() : nullptr;
    EXPECT_EQ(handshake(server.port(), {1, caFile, "localhost", 5000}), 0);
    EXPECT_NE(XmppTls_GetVerifyResult(tls), X509_V_OK);
    EXPECT_FALSE(XmppTls_IsRecoverable(XmppTls_GetError(tls)));
    // The second handshake overwrites both handles, so the first pair is released here and reset
    // to keep TearDown from releasing it again.
    XmppTls_Free(tls);
    tls = nullptr;
    XmppSock_Close(sock);
    sock = -1;
    // Same server, certificate and name as before, so only the disabled checks can turn the 0 into
    // 1.
    EXPECT_EQ(handshake(server.port(), {0, nullptr, "localhost", 5000}), 1);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Certificates, XmppTlsBadCertTest,
                         ::testing::Values(BadCertCase{"expired", TestCa::Kind::Expired, true},
                                           BadCertCase{"wrongHost", TestCa::Kind::WrongHost, true},
                                           BadCertCase{"selfSigned", TestCa::Kind::SelfSigned, true},
                                           BadCertCase{"unknownCa", TestCa::Kind::Valid, false}),
                         [](const ::testing::TestParamInfo<BadCertCase>& info) { return info.param.name; });

TEST_F(XmppTlsTest, verificationWithoutServerNameCannotStart)
{
    TlsEchoServer server(ca.server());
    EXPECT_EQ(handshake(server.port(), {1, ca.caCertPath().c_str(), nullptr, 5000}), -1);
}

TEST_F(XmppTlsTest, stalledHandshakeFailsAfterTimeout)
{
    // Accepts the connection and never answers the handshake.
    ovtest::LoopbackAcceptor stalled([&](int) { stalled.waitForStop(); });
    EXPECT_EQ(handshake(stalled.port(), {0, nullptr, "localhost", 300}), 0);
    // A timeout leaves a retryable error, unlike a rejected certificate, although both make the
    // handshake return 0.
    EXPECT_TRUE(XmppTls_IsRecoverable(XmppTls_GetError(tls)));
    stalled.stop();
}

TEST_F(XmppTlsTest, decryptedBytesAreReadWithoutSocketReadiness)
{
    TlsEchoServer server(ca.server());
    ASSERT_EQ(handshake(server.port(), {1, ca.caCertPath().c_str(), "localhost", 5000}), 1);
    XmppTls_Write(tls, "burst", 5);
    EXPECT_EQ(readSome(4), "AAAA");
    EXPECT_EQ(XmppTls_Pending(tls), 4);
    // The socket has nothing left while four bytes wait in the TLS object, so a loop that waits on
    // the socket alone would miss them; it has to ask XmppTls_Pending too.
    EXPECT_EQ(XmppSock_WaitReadable(sock, 0), 0);
    EXPECT_EQ(readSome(4), "BBBB");
}

TEST_F(XmppTlsTest, unsupportedCallsReportSo)
{
    TlsEchoServer server(ca.server());
    ASSERT_EQ(handshake(server.port(), {0, nullptr, "localhost", 5000}), 1);
    EXPECT_EQ(XmppTls_SetCredentials(tls, "x"), -1);
    EXPECT_EQ(XmppTls_ClearPendingWrite(tls), 0);
    EXPECT_TRUE(XmppTls_IsRecoverable(2));
    EXPECT_FALSE(XmppTls_IsRecoverable(1));
    EXPECT_FALSE(XmppTls_IsRecoverable(5));
}

TEST_F(XmppTlsTest, writingToClosedPeerFailsWithoutSigpipe)
{
    SSL_CTX* serverCtx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(serverCtx, ca.server().certPath.c_str());
    SSL_CTX_use_PrivateKey_file(serverCtx, ca.server().keyPath.c_str(), SSL_FILETYPE_PEM);
    ovtest::LoopbackAcceptor server([&](int fd) {
        SSL* ssl = SSL_new(serverCtx);
        SSL_set_fd(ssl, fd);
        SSL_accept(ssl);
        SSL_free(ssl); // the acceptor closes the socket
    });
    ASSERT_EQ(handshake(server.port(), {0, nullptr, "localhost", 5000}), 1);
    // Wait until the peer has gone, so that writes meet a closed socket.
    char buf[64];
    for (int i = 0;
         i < 50 && (XmppTls_Read(tls, buf, sizeof buf) > 0 || XmppTls_IsRecoverable(XmppTls_GetError(tls)));
         ++i) {
    }
    // The test main ignores SIGPIPE; the library must not rely on that.
    auto previous = std::signal(SIGPIPE, SIG_DFL);
    int rc = 1;
    // The first write after the peer closes can still succeed, because the kernel accepts it
    // before the reset arrives, so writing repeats until one fails.
    ovtest::eventually([&] {
        rc = XmppTls_Write(tls, "data", 4);
        return rc <= 0;
    });
    std::signal(SIGPIPE, previous);
    EXPECT_LE(rc, 0);
    EXPECT_FALSE(XmppTls_IsRecoverable(XmppTls_GetError(tls)));
    server.stop();
    SSL_CTX_free(serverCtx);
}

} // namespace

} // namespace xmpp_tls_test
