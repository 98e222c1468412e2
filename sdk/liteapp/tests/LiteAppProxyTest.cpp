#include "LiteAppFixture.h"

#include "sdk/liteapp/iproxy.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/proxy.h"
#include "testing/net/LoopbackAcceptor.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <regex>

namespace lite_app_proxy_test {
namespace {

using Clock = std::chrono::steady_clock;

namespace {

// A raw HTTP client on one loopback connection.
class RawClient {
public:
    explicit RawClient(int port)
    {
        m_fd = ovtest::connectLoopback(port);
        EXPECT_GE(m_fd, 0) << "no connection to port " << port;
    }
    ~RawClient()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(const std::string& bytes)
    {
        EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until the peer closes or timeoutMs pass without data; closed tells which.
    std::string receive(int timeoutMs, bool* closed = nullptr)
    {
        std::string data;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed) {
                    *closed = true;
                }
                return data;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        if (closed) {
            *closed = false;
        }
        return data;
    }

private:
    int m_fd = -1;
};

std::string request(int port, const std::string& method, const std::string& body,
                    const std::string& extra = std::string(), const std::string& host = std::string())
{
    return method + " /api HTTP/1.1\r\nHost: " + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host) +
           "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string gunzip(const std::string& packed)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

std::string headOf(const std::string& reply)
{
    return reply.substr(0, reply.find("\r\n\r\n") + 4);
}

std::string bodyOf(const std::string& reply)
{
    return reply.substr(reply.find("\r\n\r\n") + 4);
}

} // namespace

class LiteAppProxyTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        initModule();
        port = module->proxy()->start();
        ASSERT_GT(port, 0);
    }
    // The pairing text the host received for the n-th request.
    std::string pairing(size_t n)
    {
        EXPECT_TRUE(handler.waitForRequests(n + 1, 10000));
        const std::vector<latest::RecordingHandler::Request> requests = handler.requests();
        return requests.size() > n ? requests[n].pairing : std::string();
    }
    void reply(const std::string& pairingText, const std::string& body)
    {
        module->proxy()->reply(pairingText.c_str(), static_cast<int>(pairingText.size()), body.data(),
                               static_cast<int>(body.size()));
    }

    int port = 0;
};

TEST_F(LiteAppProxyTest, startKeepsItsPortAndAFailedStartGivesMinusOne)
{
    EXPECT_EQ(module->proxy()->start(), port);
    kqwf::SharedPtr<ov::liteapp::Proxy> unreachable(new ov::liteapp::Proxy("203.0.113.7"));
    EXPECT_EQ(unreachable->start(), -1);
    EXPECT_EQ(unreachable->start(), -1);
}

TEST_F(LiteAppProxyTest, requestBodyAndPairingReachTheHost)
{
    RawClient post(port);
    post.send(request(port, "POST", "0123456789"));
    const std::string pairingText = pairing(0);
    EXPECT_TRUE(std::regex_match(pairingText, std::regex("\\{\"pairid\":\"[0-9A-F]{32}\"\\}\n")))
        << pairingText;
    EXPECT_EQ(handler.requests()[0].body, "0123456789");

    RawClient get(port);
    get.send("GET /x HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n");
    pairing(1);
    EXPECT_EQ(handler.requests()[1].body, "");
    EXPECT_NE(handler.requests()[1].pairing, pairingText);
}

TEST_F(LiteAppProxyTest, repliesArePlainBelow150BytesAndGzipFrom150)
{
    const std::string small(149, 's');
    RawClient plain(port);
    plain.send(request(port, "POST", "{}", "Accept-Encoding: gzip\r\n"));
    reply(pairing(0), small);
    bool closed = false;
    const std::string first = plain.receive(3000, &closed);
    EXPECT_EQ(headOf(first), "HTTP/1.1 200 ok\r\nContent-Length: 149\r\n"
                             "Content-Type: application/json;charset=utf-8\r\n"
                             "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(bodyOf(first), small);

    std::string large;
    for (int i = 0; i < 150; ++i) {
        large += static_cast<char>('a' + i % 3);
    }
    RawClient zipped(port);
    zipped.send(request(port, "POST", "{}", "Accept-Encoding: GZIP, br\r\n"));
    reply(pairing(1), large);
    const std::string second = zipped.receive(3000);
    const std::string packed = bodyOf(second);
    EXPECT_EQ(second.rfind("HTTP/1.1 200 ok\r\nContent-Encoding: gzip\r\nContent-Length: " +
                               std::to_string(packed.size()) + "\r\n",
                           0),
              0u)
        << headOf(second);
    EXPECT_EQ(gunzip(packed), large);

    // Without Accept-Encoding even a long body goes out as it is.
    RawClient none(port);
    none.send(request(port, "POST", "{}"));
    reply(pairing(2), large);
    EXPECT_EQ(bodyOf(none.receive(3000)), large);
}

TEST_F(LiteAppProxyTest, eachReplyReachesOnlyItsConnectionWhichClosesAfterIt)
{
    RawClient first(port);
    RawClient second(port);
    first.send(request(port, "POST", "one"));
    const std::string firstPairing = pairing(0);
    second.send(request(port, "POST", "two"));
    const std::string secondPairing = pairing(1);
    EXPECT_NE(firstPairing, secondPairing);
    reply(secondPairing, "for-two");
    EXPECT_EQ(bodyOf(second.receive(3000)), "for-two");
    EXPECT_EQ(first.receive(300), "");
    const Clock::time_point replied = Clock::now();
    reply(firstPairing, "for-one");
    bool closed = false;
    const std::string got = first.receive(12000, &closed);
    EXPECT_EQ(bodyOf(got), "for-one");
    EXPECT_TRUE(closed);
    const double waited = std::chrono::duration<double>(Clock::now() - replied).count();
    EXPECT_GT(waited, 3.0);
    EXPECT_LT(waited, 10.0);
    // A pairing whose connection is gone, or no pairing at all, sends nothing.
    reply(firstPairing, "late");
    reply("not json", "x");
    reply("{\"pairid\":\"00000000000000000000000000000000\"}", "x");
}

TEST_F(LiteAppProxyTest, otherHostsAndOversizedBodiesNeverReachTheHost)
{
    for (const std::string& host : {std::string("evil.example:") + std::to_string(port),
                                    std::string("127.0.0.1:1"), std::string("127.0.0.1")}) {
        RawClient client(port);
        client.send(request(port, "POST", "{}", "", host));
        bool closed = false;
        client.receive(3000, &closed);
        EXPECT_TRUE(closed) << host;
    }
    RawClient noHost(port);
    noHost.send("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
    bool closed = false;
    noHost.receive(3000, &closed);
    EXPECT_TRUE(closed);

    ov::liteapp::LiteAppSettings& settings = ov::liteapp::LiteAppSettings::instance();
    const size_t saved = settings.max_request_body();
    settings.set_max_request_body(100);
    RawClient big(port);
    big.send(request(port, "POST", std::string(101, 'b')));
    big.receive(3000, &closed);
    settings.set_max_request_body(saved);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(handler.requests().empty());
}

TEST_F(LiteAppProxyTest, allowedOriginIsASetting)
{
    ov::liteapp::LiteAppSettings& settings = ov::liteapp::LiteAppSettings::instance();
    EXPECT_EQ(settings.allowed_origin(), "*");
    settings.set_allowed_origin("http://127.0.0.1:9");
    RawClient client(port);
    client.send(request(port, "POST", "{}"));
    reply(pairing(0), "{}");
    const std::string got = client.receive(3000);
    settings.set_allowed_origin("*");
    EXPECT_NE(got.find("\r\nAccess-Control-Allow-Origin: http://127.0.0.1:9\r\n"), std::string::npos) << got;
}

} // namespace
} // namespace lite_app_proxy_test
