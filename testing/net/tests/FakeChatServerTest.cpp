#include "testing/net/FakeChatServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/ssl.h>
#include <unistd.h>

using namespace ovtest;

namespace {

// A blocking TLS client that trusts the test CA.
class Client {
public:
    Client(const TestCa& ca, int port)
        : m_ctx(SSL_CTX_new(TLS_client_method())), m_fd(connectLoopback(port))
    {
        SSL_CTX_load_verify_locations(m_ctx, ca.caCertPath().c_str(), nullptr);
        SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
        m_ssl = SSL_new(m_ctx);
        SSL_set_fd(m_ssl, m_fd);
        m_connected = SSL_connect(m_ssl) == 1;
    }
    ~Client()
    {
        SSL_free(m_ssl);
        SSL_CTX_free(m_ctx);
        ::close(m_fd);
    }
    bool connected() const { return m_connected; }
    bool write(const std::string& bytes)
    {
        return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    }
    // Reads exactly n bytes; false when the stream ends first.
    bool read(std::string& out, size_t n)
    {
        out.resize(n);
        for (size_t got = 0; got < n;) {
            const int r = SSL_read(m_ssl, &out[got], int(n - got));
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }

private:
    SSL_CTX* m_ctx;
    int m_fd;
    SSL* m_ssl = nullptr;
    bool m_connected = false;
};

} // namespace

TEST(FakeChatServerTest, recordsFramesAcrossWritesAndInflatesZippedBodies)
{
    TestCa ca;
    FakeChatServer server({ca.server().certPath, ca.server().keyPath});
    Client client(ca, server.port());
    ASSERT_TRUE(client.connected());
    const std::string plain = FakeChatServer::frame("{\"action\":\"a\"}\n", false);
    const std::string zipped = FakeChatServer::frame("{\"action\":\"b\"}\n", true);
    ASSERT_TRUE(client.write(plain.substr(0, 3)));
    ASSERT_TRUE(client.write(plain.substr(3) + zipped));
    ASSERT_TRUE(server.waitForFrames(2));
    const auto frames = server.frames();
    EXPECT_EQ(frames[0].value["action"], "a");
    EXPECT_EQ(frames[0].zip, 0);
    EXPECT_EQ(frames[0].length, plain.size());
    EXPECT_EQ(frames[1].value["action"], "b");
    EXPECT_EQ(frames[1].zip, 1);
    EXPECT_EQ(frames[1].text, "{\"action\":\"b\"}\n");
}

TEST(FakeChatServerTest, sendsFramesAndRawBytesThenCloses)
{
    TestCa ca;
    FakeChatServer server({ca.server().certPath, ca.server().keyPath});
    EXPECT_FALSE(server.sendRaw("x")) << "no connection yet";
    Client client(ca, server.port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(server.waitForHandshakes(1));
    Json::Value message;
    message["action"] = "hello";
    ASSERT_TRUE(server.send(message));
    ASSERT_TRUE(server.sendRaw("raw"));
    const std::string expected = FakeChatServer::frame("{\"action\":\"hello\"}\n", false) + "raw";
    std::string got;
    ASSERT_TRUE(client.read(got, expected.size()));
    EXPECT_EQ(got, expected);
    server.closeConnection();
    EXPECT_FALSE(client.read(got, 1));
}
