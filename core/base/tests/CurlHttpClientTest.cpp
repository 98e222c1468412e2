/*
 * Exercises the HTTP client against real local servers: a scripted HTTP server, a SOCKS proxy and
 * a TLS server with certificates from a test authority. A typical test queues replies, points the
 * client at the server's URL, makes one call, then checks the result, lastCode and what the server
 * recorded. Proxy and TLS settings are static and shared by all clients in the process, so the
 * fixture puts them back after each test. Downloads are also checked for what they leave in the
 * folder.
 */
#include "core/base/CurlHttpClient.h"

#include "core/base/CurlAbort.h"

#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakeSocksServer.h"
#include "testing/net/TestCa.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace curl_http_client_test {

namespace {

using namespace ovtest;

// Any status but 200 gets the reason "Error", redirects included; the tests look at the number and
// not at this text.
HttpReply replyWith(int status, const std::string& body)
{
    HttpReply reply;
    reply.status = status;
    reply.reason = status == 200 ? "OK" : "Error";
    reply.body = body;
    return reply;
}

// A port where nothing listens.
int closedPort()
{
    // Starting a server yields a port number that was free; it is read before stop, after which
    // connections to it are refused.
    FakeHttpServer server;
    const int port = server.port();
    server.stop();
    return port;
}

// Gives each test a fresh folder, server and client, while libcurl is initialised once for the
// suite. Members are destroyed in reverse order, so the client goes before the server and the
// folder.
class CurlHttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CurlHttpClient::GlobalInit()); }
    static void TearDownTestSuite() { CurlHttpClient::GlobalCleanup(); }
    void TearDown() override
    {
        // These settings are static and outlive the client, so a test that changes one would
        // otherwise affect the tests that run after it.
        CurlHttpClient::EnableProxy(false);
        CurlHttpClient::SetProxy("", 0, "", "");
        CurlHttpClient::SetVerifyTls(true);
        CurlHttpClient::SetCaFile("");
    }

    TempDir dir;
    FakeHttpServer server;
    CurlHttpClient client;
};

// Checked on an unused client, because uploads and downloads raise timeoutMs to 60000 and leave it
// there.
TEST_F(CurlHttpClientTest, startsWithDefaultTimeouts)
{
    EXPECT_EQ(client.timeoutMs, 9000);
    EXPECT_EQ(client.connectTimeoutMs, 30000);
    EXPECT_EQ(client.lastCode, 0);
}

TEST_F(CurlHttpClientTest, postSendsBodyAndAppendsReply)
{
    server.enqueue(replyWith(200, "{\"result\":0}"));
    client.url = server.url("/cms");
    // The text already in the string shows that Post appends to the reply instead of replacing it.
    std::string reply = "prev:";
    ASSERT_TRUE(client.Post("{\"type\":1}", &reply));
    EXPECT_EQ(client.lastCode, 0);
    EXPECT_EQ(reply, "prev:{\"result\":0}");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/cms");
    EXPECT_EQ(requests[0].body, "{\"type\":1}");
}

TEST_F(CurlHttpClientTest, postToClosedPortFails)
{
    client.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    std::string reply;
    EXPECT_FALSE(client.Post("x", &reply));
    EXPECT_EQ(client.lastCode, CURLE_COULDNT_CONNECT);
}

TEST_F(CurlHttpClientTest, postGivesUpAtTimeout)
{
    HttpReply stall;
    stall.stall = true;
    server.enqueue(stall);
    client.url = server.url("/slow");
    // Far below the default of 9000, so the test ends quickly and shows that the field is read for
    // each request.
    client.timeoutMs = 300;
    std::string reply;
    EXPECT_FALSE(client.Post("x", &reply));
    EXPECT_EQ(client.lastCode, CURLE_OPERATION_TIMEDOUT);
}

TEST_F(CurlHttpClientTest, followsRedirects)
{
    HttpReply moved = replyWith(302, "");
    // The location is relative, so the client has to resolve it against the first URL to reach the
    // same server again.
    moved.headers = {{"Location", "/there"}};
    server.enqueue(moved);
    server.enqueue(replyWith(200, "here"));
    client.url = server.url("/first");
    ASSERT_TRUE(client.DownloadFile(dir.file("r.txt")));
    EXPECT_EQ(readFile(dir.file("r.txt")), "here");
    EXPECT_EQ(server.requests().back().target, "/there");
}

TEST_F(CurlHttpClientTest, refusesSchemesOtherThanHttp)
{
    // The source file exists and is readable, so the download can fail because of its scheme but
    // not because the file is missing.
    writeFile(dir.file("secret.txt"), "local");
    client.url = "file://" + dir.file("secret.txt");
    EXPECT_FALSE(client.DownloadFile(dir.file("copy.txt")));
    EXPECT_EQ(client.lastCode, CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_FALSE(fileExists(dir.file("copy.txt")));
}

TEST_F(CurlHttpClientTest, uploadSendsFileAsMultipartFieldAndKeepsLongTimeout)
{
    // The explicit length covers two non-text bytes and the 12 characters after them. The same
    // bytes are searched for in the request body, which shows that the file is sent unconverted.
    writeFile(dir.file("photo.jpg"), std::string("\xff\xd8 image bytes", 14));
    server.enqueue(replyWith(200, "http://files/1.jpg"));
    server.enqueue(replyWith(200, "ok"));
    client.url = server.url("/upload");
    std::string reply;
    ASSERT_TRUE(client.UploadFile(&reply, dir.file("photo.jpg")));
    EXPECT_EQ(reply, "http://files/1.jpg");
    const RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_NE(request.header("Content-Type").find("multipart/form-data"), std::string::npos);
    EXPECT_NE(request.body.find("name=\"file\"; filename=\"photo.jpg\""), std::string::npos);
    EXPECT_NE(request.body.find(std::string("\xff\xd8 image bytes", 14)), std::string::npos);
    // The upload raises the time-out from 9000 to 60000 and does not restore it; the Post that
    // follows runs with the raised value and leaves it alone.
    EXPECT_EQ(client.timeoutMs, 60000);
    std::string postReply;
    EXPECT_TRUE(client.Post("after", &postReply));
    EXPECT_EQ(client.timeoutMs, 60000);
}

TEST_F(CurlHttpClientTest, uploadOfMissingFileFailsBeforeAnyTraffic)
{
    client.url = server.url("/upload");
    std::string reply;
    EXPECT_FALSE(client.UploadFile(&reply, dir.file("none.jpg")));
    EXPECT_EQ(client.lastCode, CurlHttpClient::kFileError);
    // Counts connections and not requests: the file is checked before the client even connects.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(CurlHttpClientTest, downloadWritesFile)
{
    HttpReply reply = replyWith(200, std::string(100000, 'z'));
    // 100000 bytes in chunks of 4096 make 24 full chunks and a last one of 1696, so the body has
    // to be put together from many pieces.
    reply.framing = HttpReply::Framing::Chunked;
    reply.chunkSize = 4096;
    server.enqueue(reply);
    // An existing file at the target shows that a download replaces the content and does not
    // append to it.
    writeFile(dir.file("d.bin"), "older and longer content than nothing");
    client.url = server.url("/pic");
    ASSERT_TRUE(client.DownloadFile(dir.file("d.bin")));
    EXPECT_EQ(readFile(dir.file("d.bin")), std::string(100000, 'z'));
    // The folder listing would reveal a temporary file left beside the finished one.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"d.bin"});
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_EQ(client.timeoutMs, 60000);
}

// The client does not create missing parent folders; it reports its own kFileError instead of a
// libcurl code.
TEST_F(CurlHttpClientTest, downloadIntoMissingFolderFailsWithFileError)
{
    client.url = server.url("/pic");
    EXPECT_FALSE(client.DownloadFile(dir.file("no/such/d.bin")));
    EXPECT_EQ(client.lastCode, CurlHttpClient::kFileError);
}

// A reply that must make a download fail, with the value expected in lastCode.
struct FailedDownload {
    const char* name;
    HttpReply reply;
    int code;
};

// WithParamInterface adds the parameter to the existing fixture; deriving from TestWithParam as
// well would bring in a second Test base.
class CurlHttpClientDownloadFailure : public CurlHttpClientTest,
                                      public ::testing::WithParamInterface<FailedDownload> {};

// The empty listing is the stronger check: neither the target nor a partly written helper file
// under another name may remain.
TEST_P(CurlHttpClientDownloadFailure, leavesNoFileAndReportsFailure)
{
    server.enqueue(GetParam().reply);
    client.url = server.url("/pic");
    EXPECT_FALSE(client.DownloadFile(dir.file("d.bin")));
    EXPECT_EQ(client.lastCode, GetParam().code);
    EXPECT_FALSE(fileExists(dir.file("d.bin")));
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{});
}

// An error page or a body that breaks off must not touch a file already at the target, so the old
// content may be replaced only after the whole transfer has succeeded.
TEST_P(CurlHttpClientDownloadFailure, keepsTheOldFile)
{
    writeFile(dir.file("d.bin"), "old picture");
    server.enqueue(GetParam().reply);
    client.url = server.url("/pic");
    EXPECT_FALSE(client.DownloadFile(dir.file("d.bin")));
    EXPECT_EQ(client.lastCode, GetParam().code);
    EXPECT_EQ(readFile(dir.file("d.bin")), "old picture");
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"d.bin"});
}

// A reply with status 200 whose connection closes before the 20000 bytes are complete, so the
// status alone does not reveal the failure.
HttpReply cutOff(HttpReply::Framing framing)
{
    HttpReply reply = replyWith(200, std::string(20000, 'p'));
    reply.framing = framing;
    reply.chunkSize = 1000;
    reply.closeMidBody = true;
    return reply;
}

// Each case runs through both tests above. An HTTP error status and a body that ends early give
// different codes, and the early end gives the same code whether the length was announced or the
// body chunked.
INSTANTIATE_TEST_SUITE_P(
    CurlHttpClientTest, CurlHttpClientDownloadFailure,
    ::testing::Values(
        FailedDownload{"notFoundPage", replyWith(404, "<html>not found</html>"), CURLE_HTTP_RETURNED_ERROR},
        FailedDownload{"serverError", replyWith(500, "oops"), CURLE_HTTP_RETURNED_ERROR},
        FailedDownload{"cutOffWithLength", cutOff(HttpReply::Framing::ContentLength), CURLE_PARTIAL_FILE},
        FailedDownload{"cutOffChunked", cutOff(HttpReply::Framing::Chunked), CURLE_PARTIAL_FILE}),
    [](const ::testing::TestParamInfo<FailedDownload>& info) { return std::string(info.param.name); });

TEST_F(CurlHttpClientTest, fetchHandsTheBodyToTheSink)
{
    server.enqueue(replyWith(200, std::string(50000, 'f')));
    server.enqueue(replyWith(404, "missing"));
    client.url = server.url("/file");
    std::string body;
    const auto sink = [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    };
    ASSERT_TRUE(client.Fetch(sink, nullptr));
    EXPECT_EQ(std::string(50000, 'f'), body);
    // Emptied so that the last check can show that no byte of the 404 page reached the sink.
    body.clear();
    EXPECT_FALSE(client.Fetch(sink, nullptr));
    EXPECT_EQ(CURLE_HTTP_RETURNED_ERROR, client.lastCode);
    EXPECT_EQ("", body);
}

// Ends a stalled transfer through the second callback, which the client asks whether to go on.
TEST_F(CurlHttpClientTest, fetchStopsWhenTheCallerSaysSo)
{
    HttpReply stalled = replyWith(200, std::string(20000, 's'));
    stalled.stallMidBody = true;
    server.enqueue(stalled);
    client.url = server.url("/slow");
    // To libcurl a time-out of 0 means no limit, so the stalled transfer is left to the callback
    // to end.
    client.timeoutMs = 0;
    // Atomic because the stopper thread writes it while the transfer reads it through the
    // callback.
    std::atomic<bool> go{true};
    size_t received = 0;
    std::thread stopper([&go] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        go = false;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Fetch(
        [&received](const char*, size_t size) {
            received += size;
            return true;
        },
        [&go] { return go.load(); }));
    stopper.join();
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, client.lastCode);
    // Some data must have arrived, which proves that the transfer was stopped in the middle of the
    // body and not before it began.
    EXPECT_GT(received, 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, ovtest::scaled(std::chrono::milliseconds(5000)));
}

// Checks two limits with one client: a URL whose scheme is not listed in protocols fails before
// any request, and with followRedirects off a 302 is itself a failure.
TEST_F(CurlHttpClientTest, fetchKeepsToTheAllowedSchemesAndRedirectSetting)
{
    client.url = server.url("/plain");
    client.protocols = "https";
    EXPECT_FALSE(client.Fetch([](const char*, size_t) { return true; }, nullptr));
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, client.lastCode);
    EXPECT_TRUE(server.requests().empty());

    HttpReply moved = replyWith(302, "");
    moved.headers = {{"Location", "/there"}};
    server.enqueue(moved);
    client.protocols = "http,https";
    client.followRedirects = false;
    EXPECT_FALSE(client.Fetch([](const char*, size_t) { return true; }, nullptr));
    EXPECT_EQ(CURLE_HTTP_RETURNED_ERROR, client.lastCode);
    EXPECT_EQ(302, client.httpStatus);
    // One request in total: the refused scheme sent none, and the redirect was not followed to
    // /there.
    EXPECT_EQ(1u, server.requests().size());
}

// The body is empty while the header says 1234, so the result must come from the header and not
// from counting received bytes.
TEST_F(CurlHttpClientTest, contentLengthFromHeaderOnlyRequest)
{
    HttpReply reply = replyWith(200, "");
    reply.headers = {{"Content-Length", "1234"}};
    server.setDefaultReply(reply);
    client.url = server.url("/big");
    EXPECT_EQ(client.GetContentLength(), 1234);
    EXPECT_EQ(client.lastCode, 0);
    EXPECT_EQ(server.requests().at(0).method, "HEAD");
}

// Lengths past 2 GiB stay whole.
TEST_F(CurlHttpClientTest, contentLengthIsSixtyFourBits)
{
    HttpReply reply = replyWith(200, "");
    // This is 5 * 2^30, which does not fit in 32 bits; cut to 32 bits it would read 1073741824.
    reply.headers = {{"Content-Length", "5368709120"}};
    server.setDefaultReply(reply);
    client.url = server.url("/huge");
    EXPECT_EQ(client.GetContentLength(), int64_t(5) << 30);
}

// Chooses the call, Post or Fetch, and the way the server marks the end of the body.
struct CapCase {
    const char* name;
    bool post;
    HttpReply::Framing framing;
};

class CurlHttpClientCapTest : public CurlHttpClientTest, public ::testing::WithParamInterface<CapCase> {};

// A body past maxBytes fails, whether its length was announced or not; one
// at the cap passes whole.
TEST_P(CurlHttpClientCapTest, bodyPastTheCapFails)
{
    const CapCase& c = GetParam();
    client.url = server.url("/body");
    client.maxBytes = 1000;
    // The sizes are exactly the cap, one byte past it and far past it. One client serves all
    // three, with a fresh reply and body each time.
    for (const size_t size : {size_t(1000), size_t(1001), size_t(100000)}) {
        HttpReply reply = replyWith(200, std::string(size, 'b'));
        reply.framing = c.framing;
        server.enqueue(reply);
        std::string body;
        const bool ok = c.post ? client.Post("{}", &body)
                               : client.Fetch(
                                     [&body](const char* data, size_t n) {
                                         body.append(data, n);
                                         return true;
                                     },
                                     nullptr);
        EXPECT_EQ(size <= 1000, ok) << size;
        if (ok)
            EXPECT_EQ(body, std::string(size, 'b'));
        else
            EXPECT_EQ(CurlHttpClient::kTooLarge, client.lastCode) << size;
        // After a failure the caller may hold part of the body, but never more than the cap.
        EXPECT_LE(body.size(), 1000u);
    }
}

// Each call is tried with an announced length, which can be refused early, and without one, where
// the excess shows only as bytes arrive.
INSTANTIATE_TEST_SUITE_P(Bodies, CurlHttpClientCapTest,
                         ::testing::Values(CapCase{"postAnnounced", true, HttpReply::Framing::ContentLength},
                                           CapCase{"postUntilClose", true, HttpReply::Framing::UntilClose},
                                           CapCase{"fetchAnnounced", false, HttpReply::Framing::ContentLength},
                                           CapCase{"fetchChunked", false, HttpReply::Framing::Chunked}),
                         [](const auto& info) { return std::string(info.param.name); });

// An abort from another thread wakes a transfer that waits for its server at
// once, well inside its time-out; a later transfer fails at its start until Reset.
TEST_F(CurlHttpClientTest, abortEndsAWaitingTransferAtOnce)
{
    HttpReply hang;
    hang.stall = true;
    server.setDefaultReply(hang);
    CurlAbort abort;
    client.abort = &abort;
    client.url = server.url("/wait");
    client.timeoutMs = 60000;
    // Holds the clock's raw tick count, since it is written on the aborting thread and read on
    // this one; it is turned back into a time point below.
    std::atomic<std::chrono::steady_clock::rep> abortedAt{0};
    std::thread aborter([&] {
        // Waits until the server has the request, so the abort meets a transfer that is waiting
        // for its reply and not one that has yet to start.
        server.waitForRequests(1, 20000);
        abortedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        abort.Abort();
    });
    std::string reply;
    EXPECT_FALSE(client.Post("{}", &reply));
    const auto ended = std::chrono::steady_clock::now();
    aborter.join();
    const auto took = ended - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(abortedAt));
    EXPECT_EQ(CurlHttpClient::kAborted, client.lastCode);
    EXPECT_EQ(1u, server.requests().size());
    // The abort stays in force: this call fails although nobody aborts again, and the request
    // count remains 1 because it never reached the server.
    EXPECT_FALSE(client.Post("{}", &reply));
    EXPECT_EQ(1u, server.requests().size());
    // Reset lifts the abort, and the server now answers, so the same client must work again.
    abort.Reset();
    server.setDefaultReply(replyWith(200, "fine"));
    EXPECT_TRUE(client.Post("{}", &reply));
    EXPECT_EQ("fine", reply);
    // The first request ended with the abort, not at its time-out.
    EXPECT_LT(took, ovtest::scaled(std::chrono::milliseconds(5000)));
}

TEST_F(CurlHttpClientTest, contentLengthFailureKeepsLastCode)
{
    // An arbitrary marker: a failed length query is reported by -1 alone and leaves the code of
    // the previous transfer in place.
    client.lastCode = 77;
    client.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    EXPECT_EQ(client.GetContentLength(), -1);
    EXPECT_EQ(client.lastCode, 77);
}

// Setting a proxy address does not route traffic through it; that takes EnableProxy. The same
// client switches between requests, so the static setting is read per request and not at
// construction.
TEST_F(CurlHttpClientTest, proxyIsUsedOnlyWhenEnabled)
{
    FakeSocksServer socks;
    CurlHttpClient::SetProxy("127.0.0.1", socks.port(), "", "");
    client.url = server.url("/direct");
    std::string reply;
    ASSERT_TRUE(client.Post("x", &reply));
    EXPECT_TRUE(socks.sessions().empty());

    CurlHttpClient::EnableProxy(true);
    client.url = server.url("/proxied");
    ASSERT_TRUE(client.Post("x", &reply));
    const auto sessions = socks.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].version, 5);
    EXPECT_EQ(sessions[0].host, "127.0.0.1"); // resolved locally
    EXPECT_EQ(sessions[0].port, server.port());
    EXPECT_EQ(server.requests().back().target, "/proxied");
}

// A user name without a password counts as no credentials, and the proxy is then used anonymously.
TEST_F(CurlHttpClientTest, proxyCredentialsOnlyWhenUserAndPasswordGiven)
{
    FakeSocksServer socks;
    CurlHttpClient::EnableProxy(true);
    CurlHttpClient::SetProxy("127.0.0.1", socks.port(), "alice", "");
    client.url = server.url("/a");
    std::string reply;
    ASSERT_TRUE(client.Post("x", &reply));
    ASSERT_EQ(socks.sessions().size(), 1u);
    const std::string greeting = socks.sessions()[0].greeting;
    ASSERT_GE(greeting.size(), 3u);
    // A SOCKS5 greeting is the version, the number of methods, then the methods. The search starts
    // at index 2 because the count byte may itself be 2.
    EXPECT_EQ(greeting.find('\x02', 2), std::string::npos); // user/password not offered
    EXPECT_TRUE(socks.sessions()[0].auth.empty());
}

TEST_F(CurlHttpClientTest, proxyWithCredentialsAuthenticates)
{
    FakeSocksServer::Options options;
    options.user = "alice";
    options.password = "s3cret";
    FakeSocksServer socks(options);
    CurlHttpClient::EnableProxy(true);
    CurlHttpClient::SetProxy("127.0.0.1", socks.port(), "alice", "s3cret");
    client.url = server.url("/a");
    std::string reply;
    ASSERT_TRUE(client.Post("x", &reply));
    ASSERT_EQ(socks.sessions().size(), 1u);
    // The login message is version 1, then each text with its length in front: 5 for the name, 6
    // for the password. The literal is split because "\x05a" would be read as one longer hex
    // escape.
    EXPECT_EQ(socks.sessions()[0].auth, std::string("\x01\x05"
                                                    "alice\x06"
                                                    "s3cret"));
    EXPECT_TRUE(socks.sessions()[0].granted);
}

// Adds a certificate authority made for the test, which is not among the system's trusted roots.
class CurlHttpClientTlsTest : public CurlHttpClientTest {
protected:
    // A download from an HTTPS server with the given certificate; the last code.
    int fetchOverTls(const TestCa::ServerCert& cert)
    {
        FakeHttpServer tlsServer(FakeHttpServer::Tls{cert.certPath, cert.keyPath});
        tlsServer.setDefaultReply(replyWith(200, "secure"));
        client.url = tlsServer.url("/s");
        // The result is ignored because the tests compare lastCode, which also tells why a
        // download failed.
        client.DownloadFile(dir.file("s.txt"));
        return client.lastCode;
    }

    TestCa ca;
};

// The certificate is the one accepted in the next test; here no CA file is set, so its issuer is
// unknown and the download must fail without leaving a file.
TEST_F(CurlHttpClientTlsTest, verifiesPeerByDefault)
{
    EXPECT_EQ(fetchOverTls(ca.server()), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_FALSE(fileExists(dir.file("s.txt")));
}

TEST_F(CurlHttpClientTlsTest, trustsConfiguredCaFile)
{
    CurlHttpClient::SetCaFile(ca.caCertPath());
    EXPECT_EQ(fetchOverTls(ca.server()), CURLE_OK);
    EXPECT_EQ(readFile(dir.file("s.txt")), "secure");
}

// The issuing authority is trusted here, so the host name is the one thing left to reject.
TEST_F(CurlHttpClientTlsTest, rejectsCertificateForAnotherHost)
{
    CurlHttpClient::SetCaFile(ca.caCertPath());
    EXPECT_EQ(fetchOverTls(ca.issue(TestCa::Kind::WrongHost)), CURLE_PEER_FAILED_VERIFICATION);
}

// Again the issuer is trusted, so the refusal comes from the validity period.
TEST_F(CurlHttpClientTlsTest, rejectsExpiredCertificate)
{
    CurlHttpClient::SetCaFile(ca.caCertPath());
    EXPECT_EQ(fetchOverTls(ca.issue(TestCa::Kind::Expired)), CURLE_PEER_FAILED_VERIFICATION);
}

// A self-signed certificate with no CA file set would fail the check, so success shows that the
// switch took effect. The fixture turns checking on again afterwards.
TEST_F(CurlHttpClientTlsTest, explicitSwitchTurnsChecksOff)
{
    CurlHttpClient::SetVerifyTls(false);
    EXPECT_EQ(fetchOverTls(ca.issue(TestCa::Kind::SelfSigned)), CURLE_OK);
}

} // namespace

} // namespace curl_http_client_test
