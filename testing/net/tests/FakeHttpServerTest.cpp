/*
 * Tests the HTTP server at the level of raw bytes, mainly through plain sockets, so that framing,
 * header text and connection handling are compared exactly. Replies are queued or built by a
 * handler, a request is written, and the answer is read until the server closes. Other tests look
 * at the recorded requests, at the interim answer to an Expect header and at a stalled reply. The
 * last one goes through OpenSSL with a certificate from the test CA.
 */
#include "testing/net/FakeHttpServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace fake_http_server_test {
namespace {

using namespace ovtest;

namespace {

// Sends text and reads until the peer closes (or 2 s of silence).
std::string roundTrip(int port, const std::string& text)
{
    int fd = connectLoopback(port);
    // Bounds each read, so a server that keeps the connection open ends the loop after two seconds
    // instead of hanging the test.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sendAll(fd, text.data(), text.size());
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

// Asks for the connection to be closed, so roundTrip ends with the answer and does not sit out its
// timeout.
const char* kGet = "GET /a?b=1 HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n";

struct ReplyCase {
    const char* name;
    HttpReply reply;
    std::string expected;
};

class FakeHttpServerReplies : public ::testing::TestWithParam<ReplyCase> {};

// The chunk size matters for chunked framing only; the other cases leave it at 0.
HttpReply reply(int status, std::string body, HttpReply::Framing framing, size_t chunk = 0)
{
    HttpReply r = HttpReply::make(status, std::move(body));
    r.framing = framing;
    r.chunkSize = chunk;
    return r;
}

} // namespace

TEST_P(FakeHttpServerReplies, sendsTheScriptedBytes)
{
    FakeHttpServer server;
    server.enqueue(GetParam().reply);
    EXPECT_EQ(roundTrip(server.port(), kGet), GetParam().expected);
}

// Each case pairs a scripted reply with the exact bytes expected. Chunks of 2 cut "hello" into
// "he", "ll" and "o", followed by the closing chunk of size 0.
INSTANTIATE_TEST_SUITE_P(
    FakeHttpServerTest, FakeHttpServerReplies,
    ::testing::Values(ReplyCase{"contentLength", reply(200, "hello", HttpReply::Framing::ContentLength),
                                "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
                      ReplyCase{"chunked", reply(200, "hello", HttpReply::Framing::Chunked, 2),
                                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n0\r\n\r\n"},
                      ReplyCase{"untilClose", reply(404, "gone", HttpReply::Framing::UntilClose),
                                "HTTP/1.1 404 Not Found\r\n\r\ngone"},
                      ReplyCase{"closeMidBody",
                                [] {
                                    HttpReply r = reply(200, "0123456789", HttpReply::Framing::ContentLength);
                                    // Ten bytes are announced but only the first five arrive, as
                                    // when a transfer breaks off.
                                    r.closeMidBody = true;
                                    return r;
                                }(),
                                "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234"},
                      ReplyCase{"raw",
                                [] {
                                    HttpReply r;
                                    r.raw = "garbage\r\n";
                                    // Splitting after three bytes changes how the data is written,
                                    // not what arrives, so the expected text is whole.
                                    r.splitAt = {3};
                                    r.close = true;
                                    return r;
                                }(),
                                "garbage\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FakeHttpServerTest, recordsRawRequestAndParsedFields)
{
    FakeHttpServer server;
    std::string req = "POST /up HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nConnection: Close\r\n\r\nabc";
    roundTrip(server.port(), req);
    // Stops the test here when nothing was recorded, before the first element is read.
    ASSERT_EQ(server.requests().size(), 1u);
    RecordedRequest r = server.requests()[0];
    EXPECT_EQ(r.raw, req);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/up");
    // Asked for in lower case although it was sent as "Content-Length": the lookup ignores case.
    EXPECT_EQ(r.header("content-length"), "3");
    EXPECT_EQ(r.body, "abc");
}

TEST(FakeHttpServerTest, chunkedRequestBodyIsJoined)
{
    FakeHttpServer server;
    roundTrip(server.port(), "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    ASSERT_EQ(server.requests().size(), 1u);
    // The sizes and line ends of the chunks are gone: "abc" and "de" are recorded as one body.
    EXPECT_EQ(server.requests()[0].body, "abcde");
}

TEST(FakeHttpServerTest, expectContinueGetsInterimReplyBeforeBody)
{
    FakeHttpServer server;
    int fd = connectLoopback(server.port());
    std::string head =
        "PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\nConnection: close\r\n\r\n";
    sendAll(fd, head.data(), head.size());
    // Exactly the length of the interim answer: 21 characters of status line and two line ends.
    // Reading no more leaves the final answer in the socket.
    std::string interim(25, '\0');
    ASSERT_TRUE(recvAll(fd, interim.data(), interim.size()));
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    // Sent only after the interim answer was read, so a server that waited for the body first
    // would fail above.
    sendAll(fd, "ok", 2);
    // Enough for the status line and the start of the next header. No reply was queued, so this is
    // the server's default answer.
    std::string final(19, '\0');
    ASSERT_TRUE(recvAll(fd, final.data(), final.size()));
    EXPECT_EQ(final, "HTTP/1.1 200 OK\r\nCo");
    ::close(fd);
    EXPECT_EQ(server.requests().at(0).body, "ok");
}

TEST(FakeHttpServerTest, keepAliveServesQueuedRepliesInOrder)
{
    FakeHttpServer server;
    server.enqueue(reply(200, "one", HttpReply::Framing::ContentLength));
    server.enqueue(reply(200, "two", HttpReply::Framing::ContentLength));
    // Both requests go out in one piece. The first has no Connection header, which in HTTP/1.1
    // keeps the connection open, so the second must be found in the bytes left over from the
    // first.
    std::string two = "GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\nConnection: close\r\n\r\n";
    std::string out = roundTrip(server.port(), two);
    EXPECT_EQ(out, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none"
                   "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo");
    // Proves that both answers came over the same connection.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.requests().at(1).target, "/2");
}

TEST(FakeHttpServerTest, handlerAnswersFromTheRequest)
{
    FakeHttpServer server;
    server.setHandler(
        [](const RecordedRequest& r) { return reply(200, r.target, HttpReply::Framing::ContentLength); });
    // The target comes back as the body, right after the blank line that ends the headers.
    EXPECT_NE(roundTrip(server.port(), kGet).find("\r\n\r\n/a?b=1"), std::string::npos);
}

TEST(FakeHttpServerTest, stallingReplyKeepsSilentUntilStopped)
{
    FakeHttpServer server;
    HttpReply stall;
    stall.stall = true;
    server.enqueue(stall);
    int fd = connectLoopback(server.port());
    // 200 ms, short because the first read below is meant to run into it.
    timeval tv{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sendAll(fd, kGet, std::strlen(kGet));
    char c;
    // A negative result is the timeout: nothing came, yet the connection is still open. A closed
    // one would give 0.
    EXPECT_LT(::recv(fd, &c, 1, 0), 0);
    EXPECT_TRUE(server.waitForRequests(1, 1000));
    server.stop();
    // After the stop the same read gives 0, the end of the stream, so the stalled connection was
    // let go.
    EXPECT_EQ(::recv(fd, &c, 1, 0), 0);
    ::close(fd);
}

TEST(FakeHttpServerTest, tlsServerPresentsTheTestCaCertificate)
{
    TestCa ca;
    FakeHttpServer server(FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath});
    server.enqueue(reply(200, "secure", HttpReply::Framing::ContentLength));
    // A search from the end limited to position 0 tests whether the text starts with this prefix;
    // the port after it varies.
    EXPECT_EQ(server.url("/x").rfind("https://127.0.0.1:", 0), 0u);

    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_load_verify_locations(ctx, ca.caCertPath().c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(ctx);
    // The name is checked against the certificate, which covers localhost, although the connection
    // is made by address.
    SSL_set1_host(ssl, "localhost");
    int fd = connectLoopback(server.port());
    SSL_set_fd(ssl, fd);
    ASSERT_EQ(SSL_connect(ssl), 1);
    SSL_write(ssl, kGet, static_cast<int>(std::strlen(kGet)));
    std::string out;
    char buf[512];
    // Ends when the server closes, as kGet asked it to, or on an error.
    for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(out, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure");
    EXPECT_EQ(server.requests().at(0).target, "/a?b=1");
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
}

} // namespace
} // namespace fake_http_server_test
