// Without libcurl every request of the HTTP client fails where it is made,
// and the log says why; nothing reaches the server.
#include "core/base/CurlHttpClient.h"

#include "common/util/CurlLibrary.h"
#include "core/base/LogWriter.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace curl_http_client_missing_test {

namespace {

// One client call that has to fail without the library. The call's own way of reporting failure is
// reduced to a bool, and folder is a temporary directory for calls that write a file.
struct RequestCase {
    const char* name;
    std::function<bool(CurlHttpClient&, const std::string& folder)> request;
};

// The library name is set once for the suite, before the first client is made, since a libcurl
// that is already loaded would defeat the test.
class CurlHttpClientMissingTest : public ::testing::TestWithParam<RequestCase> {
protected:
    // Nothing in this test's process loads libcurl before it.
    static void SetUpTestSuite() { OHelper::SetCurlLibraryFile("libcurl-missing.so.4"); }
};

// Runs each request against a listening server with a well-formed URL, so the missing library is
// what makes the call fail.
TEST_P(CurlHttpClientMissingTest, failsBeforeTheServerWithTheReasonInTheLog)
{
    ovtest::FakeHttpServer server;
    ovtest::TempDir dir;
    LogWriter::Instance().SetLogSwitch(true);
    LogWriter::Instance().SetPrintConsole(true);
    // Capturing starts after console printing is switched on and before the client exists, so
    // messages from its construction are caught too.
    ovtest::StdoutCapture capture;
    CurlHttpClient client;
    client.url = server.url("/upload.do");
    EXPECT_FALSE(GetParam().request(client, dir.path()));
    EXPECT_EQ(CURLE_FAILED_INIT, client.lastCode);
    // The log is taken before console printing is switched off again, and kept in a string so that
    // a failed expectation can show it.
    const std::string log = capture.take();
    LogWriter::Instance().SetPrintConsole(false);
    EXPECT_NE(std::string::npos,
              log.find("HTTP request not made: libcurl cannot be loaded: libcurl-missing.so.4"))
        << log;
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Requests, CurlHttpClientMissingTest,
                         ::testing::Values(RequestCase{"post",
                                                       [](CurlHttpClient& client, const std::string&) {
                                                           std::string reply;
                                                           return client.Post("{}", &reply);
                                                       }},
                                           RequestCase{"download",
                                                       [](CurlHttpClient& client, const std::string& folder) {
                                                           return client.DownloadFile(folder + "/file");
                                                       }},
                                           RequestCase{"contentLength",
                                                       [](CurlHttpClient& client, const std::string&) {
                                                           // GetContentLength reports failure with a negative
                                                           // number rather than false, so a length of 0 would
                                                           // still count as success here.
                                                           return client.GetContentLength() >= 0;
                                                       }},
                                           RequestCase{"fetch",
                                                       [](CurlHttpClient& client, const std::string&) {
                                                           // The sink accepts whatever it gets, so a false
                                                           // result cannot come from the sink refusing data.
                                                           return client.Fetch(
                                                               [](const char*, size_t) { return true; },
                                                               nullptr);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two URLs are identical, so a false answer from SameOrigin comes from the missing library and
// not from a difference between them. GlobalCleanup is called after the failed GlobalInit to show
// that this order is tolerated.
TEST(CurlHttpClientMissingOriginTest, noOriginCanBeComparedAndNoInitialisationSucceeds)
{
    // This test does not use the fixture above, so it sets the name itself and also works when run
    // alone.
    OHelper::SetCurlLibraryFile("libcurl-missing.so.4");
    EXPECT_FALSE(CurlHttpClient::SameOrigin("http://a.example/", "http://a.example/"));
    EXPECT_FALSE(CurlHttpClient::GlobalInit());
    CurlHttpClient::GlobalCleanup();
}

} // namespace

} // namespace curl_http_client_missing_test
