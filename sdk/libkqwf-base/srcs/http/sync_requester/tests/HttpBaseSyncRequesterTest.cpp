/*
 * Runs the requester against a scripted HTTP server on the local machine and checks both ends: the
 * request the server recorded and the result the caller gets. An exchange goes in a fixed order:
 * enqueue a reply if the default will not do, connect, post, then read. Recorded requests are
 * examined only after the reply was read or waitForRequests returned. Two parameterized suites
 * vary the keep-alive value and the shape of the reply, and mask_secrets is also tested directly,
 * without a connection. Standard output is captured where log lines or the line printed by close
 * matter.
 */
#include "http/sync_requester/http_base_sync_requester.h"
#include "http/sync_requester/secret_mask.h"

#include "base/gzip/gzip.h"
#include "http/parser/parser.h"
#include "networking/tls_settings/tls_settings.h"
#include "testing/StdoutCapture.h"
#include "testing/TestSelection.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <json/reader.h>

#include <memory>
#include <string>

namespace http_base_sync_requester_test {
namespace {

using kqwf::HTTPBaseSyncRequester;
using ovtest::FakeHttpServer;
using ovtest::HttpReply;
using ovtest::RecordedRequest;

namespace {

// The requester names the running program's file in User-Agent.
std::string programFileName()
{
    const std::string path = ovtest::programPath();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

HttpReply jsonReply(const std::string& body, const std::string& coding = "")
{
    HttpReply r;
    r.headers.push_back({"Content-Type", "application/json"});
    if (!coding.empty())
        r.headers.push_back({"Content-Encoding", coding});
    r.body = body;
    return r;
}

// length goes in as the buffer's capacity and comes back as the compressed size. Without the final
// resize the unused zero bytes would be sent as part of the body.
std::string gzip(const std::string& text)
{
    std::string out(kqwf::gzip_compress_bound(text.size()) + 64, '\0');
    size_t length = out.size();
    kqwf::gzip_compress(text.data(), text.size(), &out[0], length);
    out.resize(length);
    return out;
}

// Holds one plain member, one secret at the top level and one nested in an object, so masking has
// to recurse to hide both secrets.
Json::Value loginBody()
{
    Json::Value v;
    v["user"] = "alice";
    v["token"] = "T0KEN-123";
    v["data"]["passport"] = "P-456";
    return v;
}

} // namespace

TEST(HttpBaseSyncRequesterTest, beforeConnectNothingIsSent)
{
    HTTPBaseSyncRequester requester(0);
    EXPECT_EQ(requester.last_error(), -1);
    ovtest::StdoutCapture out;
    // post_json builds and logs the request before it finds that there is no connector, so the
    // call fails and the log line still appears. The Host header is missing because the port is
    // still 0.
    EXPECT_FALSE(requester.post_json("/api", loginBody(), 0));
    std::string printed = out.take();
    EXPECT_NE(printed.find("http write json >> POST /api HTTP/1.1"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Host:"), std::string::npos);
    EXPECT_FALSE(requester.post_file("/up", "abc", 3, 0));
    EXPECT_FALSE(requester.write("x", 1));
    kqwf::secure_buffer body;
    EXPECT_FALSE(requester.read_body(body));
}

TEST(HttpBaseSyncRequesterTest, loggedJsonHasSecretsMasked)
{
    FakeHttpServer server;
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    ovtest::StdoutCapture out;
    ASSERT_TRUE(requester.post_json("/api", loginBody(), 0));
    std::string printed = out.take();
    // post_json returns once the bytes are written, which may be before the server has recorded
    // the request.
    ASSERT_TRUE(server.waitForRequests(1, 2000));
    EXPECT_EQ(printed.find("T0KEN-123"), std::string::npos);
    EXPECT_EQ(printed.find("P-456"), std::string::npos);
    EXPECT_NE(printed.find("\"token\":\"***\""), std::string::npos) << printed;
    // The server must receive the real token; only the logged copy is masked.
    EXPECT_NE(server.requests()[0].body.find("T0KEN-123"), std::string::npos);
}

namespace {

// An empty keepAliveHeader means that the header must be absent.
struct KeepAliveCase {
    const char* name;
    int keepAlive;
    const char* connection;
    const char* keepAliveHeader;
};

class HttpBaseSyncRequesterJson : public ::testing::TestWithParam<KeepAliveCase> {};

} // namespace

TEST_P(HttpBaseSyncRequesterJson, postJsonSendsTheJsonHeaders)
{
    FakeHttpServer server;
    server.enqueue(jsonReply("{\"code\":0}"));
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    Json::Value v;
    v["a"] = 1;
    ASSERT_TRUE(requester.post_json("/q?x=1", v, GetParam().keepAlive));
    Json::Value reply;
    ASSERT_TRUE(requester.read_json(reply));
    EXPECT_EQ(reply["code"].asInt(), 0);
    RecordedRequest r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/q?x=1");
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Accept-Charset"), "utf-8");
    EXPECT_EQ(r.header("Accept-Encoding"), "gzip");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("User-Agent"), programFileName());
    EXPECT_EQ(r.header("Connection"), GetParam().connection);
    EXPECT_EQ(r.header("Keep-Alive"), GetParam().keepAliveHeader);
    // Comparing the header text with "" does not tell an absent header from an empty one, so
    // presence is checked separately.
    EXPECT_EQ(r.hasHeader("Keep-Alive"), *GetParam().keepAliveHeader != '\0');
    EXPECT_EQ(r.body, "{\"a\":1}\n") << "compact JSON ending with a line feed";
    // {"a":1} is 7 bytes and the line feed makes 8.
    EXPECT_EQ(r.header("Content-Length"), "8");
}

// The requester passes on only whether keep_alive is at least 1, so the "30" expected in the
// header does not come from the argument 30; a keep_alive of 1 would give the same header.
INSTANTIATE_TEST_SUITE_P(HttpBaseSyncRequesterTest, HttpBaseSyncRequesterJson,
                         ::testing::Values(KeepAliveCase{"close", 0, "Close", ""},
                                           KeepAliveCase{"keepAlive", 30, "Keep-Alive", "30"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpBaseSyncRequesterTest, postFileSendsOctetStream)
{
    FakeHttpServer server;
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    // The zero byte in the middle shows that the given length, and not a terminator, ends the
    // body.
    const char bytes[] = {1, 0, 2, 3};
    ASSERT_TRUE(requester.post_file("/up", bytes, sizeof bytes, 1));
    kqwf::secure_buffer body;
    ASSERT_TRUE(requester.read_body(body));
    RecordedRequest r = server.requests().at(0);
    // post_file sends the file name without its extension, so this holds only while the test
    // program's name has none.
    EXPECT_EQ(r.header("User-Agent"), programFileName());
    EXPECT_EQ(r.header("Accept"), "text/json,application/octet-stream");
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.header("Connection"), "Keep-Alive");
    EXPECT_EQ(r.body, std::string(bytes, sizeof bytes));
}

TEST(HttpBaseSyncRequesterTest, completeResponseWithoutBody)
{
    // No reply is enqueued, so the server answers with its default, a complete response without a
    // body.
    FakeHttpServer server;
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(requester.post_json("/a", Json::Value(), 1));
    kqwf::secure_buffer body;
    // Preset content shows that read_body succeeds on an empty reply and leaves the buffer alone.
    body.append("keep", 4);
    EXPECT_TRUE(requester.read_body(body));
    EXPECT_EQ(std::string(body.data(), body.size()), "keep");
    // Goes over the same connection, which is why both posts ask for keep-alive.
    ASSERT_TRUE(requester.post_json("/b", Json::Value(), 1));
    Json::Value value;
    EXPECT_FALSE(requester.read_json(value));
}

// A server's reply nested past the JSON reader's depth limit is no JSON, not a throw.
TEST(HttpBaseSyncRequesterTest, replyNestedTooDeepIsNoJson)
{
    FakeHttpServer server;
    // The brackets balance, so the text is well formed and only its depth of 5000 can make it
    // fail; jsoncpp's default limit is 1000.
    server.enqueue(jsonReply(std::string(5000, '[') + std::string(5000, ']')));
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(requester.post_json("/q", Json::Value(), 1));
    Json::Value reply;
    EXPECT_FALSE(requester.read_json(reply));
}

namespace {

// body is compared only when complete is true; for the failing cases it stays empty and unused.
struct ReplyCase {
    const char* name;
    HttpReply reply;
    bool complete;
    std::string body;
};

class HttpBaseSyncRequesterReplies : public ::testing::TestWithParam<ReplyCase> {};

HttpReply scripted(std::string body, HttpReply::Framing framing, bool closeMid = false,
                   std::vector<size_t> splitAt = {})
{
    HttpReply r;
    r.body = std::move(body);
    r.framing = framing;
    // With chunked framing the ten digits used below travel as chunks of 4, 4 and 2 bytes.
    r.chunkSize = 4;
    r.closeMidBody = closeMid;
    r.splitAt = std::move(splitAt);
    return r;
}

} // namespace

TEST_P(HttpBaseSyncRequesterReplies, readsOneResponse)
{
    FakeHttpServer server;
    server.enqueue(GetParam().reply);
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(requester.post_json("/r", Json::Value(), 0));
    kqwf::SharedPtr<kqwf::http::Parser> parser;
    ovtest::StdoutCapture quiet;
    EXPECT_EQ(requester.read_response(parser), GetParam().complete);
    quiet.take();
    // read_response hands out a new parser on failure too, so this is checked for the incomplete
    // replies as well.
    ASSERT_TRUE(parser);
    if (GetParam().complete) {
        EXPECT_EQ(std::string(parser->result()->body(), parser->result()->body_size()), GetParam().body);
    }
}

// The last two cases fail for the same reason: reading stops giving bytes before the parser
// reports a complete message. In closedMidBody the announced length is not reached; in
// closeDelimited all ten digits may arrive, yet the closing itself is not taken as the end of the
// body.
INSTANTIATE_TEST_SUITE_P(
    HttpBaseSyncRequesterTest, HttpBaseSyncRequesterReplies,
    ::testing::Values(
        ReplyCase{"contentLength", scripted("0123456789", HttpReply::Framing::ContentLength), true,
                  "0123456789"},
        ReplyCase{"chunked", scripted("0123456789", HttpReply::Framing::Chunked), true, "0123456789"},
        ReplyCase{"splitInPieces",
                  scripted("0123456789", HttpReply::Framing::ContentLength, false, {5, 20, 40}), true,
                  "0123456789"},
        ReplyCase{"gzip", jsonReply(gzip("{\"ok\":true}"), "gzip"), true, "{\"ok\":true}"},
        ReplyCase{"closedMidBody", scripted("0123456789", HttpReply::Framing::ContentLength, true), false,
                  ""},
        ReplyCase{"closeDelimited", scripted("0123456789", HttpReply::Framing::UntilClose), false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpBaseSyncRequesterTest, bodyPastTheCapIsRefused)
{
    FakeHttpServer server;
    // One byte past the cap that a requester has by default, since set_max_body is not called.
    server.enqueue(
        scripted(std::string(kqwf::http::kMaxBodySize + 1, 'b'), HttpReply::Framing::ContentLength));
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(requester.post_json("/big", Json::Value(), 0));
    kqwf::SharedPtr<kqwf::http::Parser> parser;
    ovtest::StdoutCapture out;
    EXPECT_FALSE(requester.read_response(parser));
    // The number is kMaxBodySize written out, 64 * 1024 * 1024, so a change of that constant needs
    // a change here.
    EXPECT_NE(out.take().find("http body larger than 67108864 bytes refused"), std::string::npos);
    // The refused reply's parser can still be inspected, and what it kept must not exceed the cap.
    EXPECT_LE(parser->result()->body_size(), kqwf::http::kMaxBodySize);
}

TEST(HttpBaseSyncRequesterTest, gzipJsonIsDecodedBeforeParsing)
{
    FakeHttpServer server;
    server.enqueue(jsonReply(gzip("{\"n\":42}"), "gzip"));
    HTTPBaseSyncRequester requester(0);
    ASSERT_NE(requester.connect("127.0.0.1", server.port()), 0);
    ASSERT_TRUE(requester.post_json("/g", Json::Value(), 0));
    Json::Value value;
    // The body is compressed on the wire, so parsing succeeds only if the parser has already
    // inflated it.
    ASSERT_TRUE(requester.read_json(value));
    EXPECT_EQ(value["n"].asInt(), 42);
}

TEST(HttpBaseSyncRequesterTest, refusedConnectReportsConnectFailure)
{
    HTTPBaseSyncRequester requester(0);
    EXPECT_EQ(requester.connect("127.0.0.1", ovtest::unusedLoopbackPort()), 0);
    // The failed connector stays in place and supplies its own code; -1 would mean that no
    // connector was ever made.
    EXPECT_EQ(requester.last_error(), 3);
}

TEST(HttpBaseSyncRequesterTest, tlsRequesterTalksToVerifiedServer)
{
    ovtest::TestCa ca;
    // These settings are shared by the whole process, so they are set before connect and put back
    // to the defaults at the end for later tests.
    kqwf::set_tls_verify_settings({true, ca.caCertPath()});
    FakeHttpServer server(FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath});
    server.enqueue(jsonReply("{\"secure\":1}"));
    // A non-zero method makes connect create a TLS connector instead of a plain one.
    HTTPBaseSyncRequester requester(5);
    ASSERT_NE(requester.connect("localhost", server.port()), 0);
    ASSERT_TRUE(requester.post_json("/s", Json::Value(), 30));
    Json::Value value;
    ASSERT_TRUE(requester.read_json(value));
    EXPECT_EQ(value["secure"].asInt(), 1);
    // Capture starts after the exchange because the comparison is exact: the debug line from
    // post_json would break it.
    ovtest::StdoutCapture out;
    requester.close();
    EXPECT_EQ(out.take(), "***** http request try close\r\n");
    kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
}

TEST(HttpBaseSyncRequesterTest, secretNamesAreMaskedAtAnyDepth)
{
    Json::Value v;
    v["Token"] = "a";
    // Puts the secret in an object inside an array, so both container branches of mask_secrets are
    // walked.
    v["list"][0]["pwd"] = "b";
    v["smsCode"] = "1234";
    v["name"] = "visible";
    v["tokens"]["inner"] = "kept"; // an object is walked, not replaced
    Json::Value masked = kqwf::http::mask_secrets(v);
    EXPECT_EQ(masked["Token"].asString(), "***");
    EXPECT_EQ(masked["list"][0]["pwd"].asString(), "***");
    EXPECT_EQ(masked["smsCode"].asString(), "***");
    EXPECT_EQ(masked["name"].asString(), "visible");
    EXPECT_EQ(masked["tokens"]["inner"].asString(), "kept");
    // The input keeps its value, since masking works on a copy.
    EXPECT_EQ(v["Token"].asString(), "a");
}

} // namespace
} // namespace http_base_sync_requester_test
