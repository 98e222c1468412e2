/*
 * Runs downloads through the public interface against a server on the loopback address and checks
 * three things: the request sent, the file left on disk and the events the handler saw. Most tests
 * queue a reply, start the task with async 0 and can check at once, because the run is over when
 * start returns. The detached run has to wait for its result instead. Failure tests put an old
 * file at the target first where they need to show that it survives.
 */
#include "sdk/core/http_tasks/http_downloader.h"
#include "sdk/core/http_tasks/http_downloader_impl.h"

#include "TaskRecorder.h"
#include "networking/tls_settings/tls_settings.h"
#include "sdk/core/errors/ov_error_code.h"
#include "testing/FileSizeLimit.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakeSocksServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace http_downloader_test {
namespace {

using ovtest::FakeHttpServer;
using ovtest::HttpReply;

namespace {

// The order of the members matters: target is built from dir, and the task holds a pointer to
// recorder, so recorder is made before it and destroyed after it.
struct HttpDownloaderTest : ::testing::Test {
    ovtest::TempDir dir;
    TaskRecorder recorder;
    std::unique_ptr<HTTPDownloader> task{createHTTPDownloader(&recorder)};
    FakeHttpServer server;
    std::string target = dir.file("out.bin");
};

// The given path and the form expected from normalise_download_path; name only labels the case in
// the test output.
struct PathCase {
    const char* name;
    const char* given;
    const char* stored;
};

class HttpDownloaderPaths : public ::testing::TestWithParam<PathCase> {};

} // namespace

TEST_P(HttpDownloaderPaths, pathIsNormalised)
{
    EXPECT_EQ(normalise_download_path(GetParam().given), GetParam().stored);
}

// Backslashes are doubled in these literals, so the first path really holds two between a and b,
// and they become one slash. Two leading separators stay two, as in "//server/share/f", while the
// pair after "C:" shrinks to one.
INSTANTIATE_TEST_SUITE_P(HttpDownloaderTest, HttpDownloaderPaths,
                         ::testing::Values(PathCase{"mixedSeparators", "/tmp//a\\\\b/c", "/tmp/a/b/c"},
                                           PathCase{"networkPathKeepsTwo", "//server/share//f",
                                                    "//server/share/f"},
                                           PathCase{"backslashNetworkPath", "\\\\server\\f", "//server/f"},
                                           PathCase{"driveLetterPathHasOne", "C://x//y", "C:/x/y"},
                                           PathCase{"relative", "a\\b", "a/b"}, PathCase{"empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpDownloaderTest, downloadsBodyIntoTheFileWithAPlainGet)
{
    // The explicit length 7 keeps the zero byte and the text after it. A download that treated the
    // body as a C string would store only "bin".
    server.enqueue(HttpReply::make(200, std::string("bin\0ary", 7)));
    EXPECT_EQ(task->start(server.url("/files/a.bin?v=2").c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ovtest::readFile(target), std::string("bin\0ary", 7));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"success", "result"}));
    EXPECT_EQ(recorder.code, 0);
    EXPECT_EQ(recorder.message, "OK");
    // The handler gets a void*, which must equal the interface pointer the caller holds.
    EXPECT_EQ(recorder.task, static_cast<void*>(task.get()));
    EXPECT_EQ(std::string(task->local_path()), target);
    EXPECT_EQ(std::string(task->url()), server.url("/files/a.bin?v=2"));
    auto r = server.requests().at(0);
    EXPECT_EQ(r.raw.substr(0, r.raw.find("\r\n")), "GET /files/a.bin?v=2 HTTP/1.1");
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(r.header("Accept"), "*/*");
    EXPECT_EQ(r.header("Connection"), "Close");
    EXPECT_FALSE(r.hasHeader("User-Agent"));
    // Together with the checks above, this pins the headers to Host, Accept and Connection and
    // nothing else.
    EXPECT_EQ(r.headers.size(), 3u);
}

TEST_F(HttpDownloaderTest, existingFilesAreReplaced)
{
    // Longer than the new body on purpose: writing over it without truncation would leave old
    // bytes behind "new".
    ovtest::writeFile(target, "old content that is longer");
    server.enqueue(HttpReply::make(200, "new"));
    ASSERT_EQ(task->start(server.url("/f").c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ovtest::readFile(target), "new");
    ovtest::writeFile(target, "");
    // The second round covers an empty existing file and a task without a handler, which must
    // still download.
    std::unique_ptr<HTTPDownloader> again(createHTTPDownloader(nullptr));
    server.enqueue(HttpReply::make(200, "fresh"));
    ASSERT_EQ(again->start(server.url("/f").c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ovtest::readFile(target), "fresh");
}

TEST_F(HttpDownloaderTest, errorStatusFailsAndKeepsTheOldFile)
{
    ovtest::writeFile(target, "old");
    // The error page has a body, so the test also shows that it does not end up in the target.
    server.enqueue(HttpReply::make(404, "<html>missing</html>"));
    EXPECT_EQ(task->start(server.url("/f").c_str(), target.c_str(), 0), -1);
    EXPECT_EQ(recorder.code, -1);
    EXPECT_EQ(recorder.message, "file server error, http status !=200");
    EXPECT_EQ(ovtest::readFile(target), "old");
}

TEST_F(HttpDownloaderTest, targetThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    ovtest::writeFile(target, "old");
    // The body has 14 bytes and so cannot fit under the limit of 4 below.
    server.enqueue(HttpReply::make(200, "new and longer"));
    {
        // Files of this process cannot grow past 4 bytes: the write fails.
        ovtest::FileSizeLimit limit(4);
        EXPECT_EQ(task->start(server.url("/f").c_str(), target.c_str(), 0), -1);
    }
    // The limit is lifted by the end of the block, before the checks read files or print. The
    // folder listing then shows that the failed run left no partial file behind.
    EXPECT_EQ(recorder.code, 10003);
    EXPECT_EQ(recorder.message, ov_err2str(10003));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"result"});
    EXPECT_EQ(ovtest::readFile(target), "old");
    EXPECT_EQ(ovtest::listFolder(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST_F(HttpDownloaderTest, writesUnderAFreshNameAndLeavesOtherFilesAlone)
{
    ovtest::writeFile(target, "old");
    // Occupies an obvious temporary name; its content must survive, and the listing at the end
    // shows that no other file remains.
    ovtest::writeFile(target + ".part", "someone else's");
    server.enqueue(HttpReply::make(200, "new"));
    ASSERT_EQ(task->start(server.url("/f").c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ovtest::readFile(target), "new");
    EXPECT_EQ(ovtest::readFile(target + ".part"), "someone else's");
    EXPECT_EQ(ovtest::listFolder(dir.path()), (std::vector<std::string>{"out.bin", "out.bin.part"}));
}

// One task is started three times, so each failure must overwrite what the recorder held from the
// one before. The last check covers all three runs: none of them may create the target.
TEST_F(HttpDownloaderTest, badUrlAndTransportFailuresAreReported)
{
    EXPECT_EQ(task->start("http://bad host/", target.c_str(), 0), -1);
    EXPECT_EQ(recorder.message, "url parse error");
    EXPECT_EQ(recorder.code, -1);
    // A port nobody listens on makes the connect itself fail, which is reported with code 3.
    std::string refused = "http://127.0.0.1:" + std::to_string(ovtest::unusedLoopbackPort()) + "/f";
    EXPECT_EQ(task->start(refused.c_str(), target.c_str(), 0), -1);
    EXPECT_EQ(recorder.code, 3);
    EXPECT_EQ(recorder.message, ov_err2str(3));
    HttpReply cut = HttpReply::make(200, "0123456789");
    // The status is 200 and the body starts normally, but the connection closes before it is
    // complete. That counts as a transport failure, code 5, not as a short file.
    cut.closeMidBody = true;
    server.enqueue(cut);
    EXPECT_EQ(task->start(server.url("/f").c_str(), target.c_str(), 0), -1);
    EXPECT_EQ(recorder.code, 5);
    EXPECT_FALSE(ovtest::fileExists(target));
}

TEST_F(HttpDownloaderTest, refusedReplyIsReportedWithACodeOfFailure)
{
    ovtest::writeFile(target, "old");
    HttpReply garbage;
    // The bytes arrive without a transport error but are no HTTP reply, so there is no requester
    // code to report and -1 is used with its own text.
    garbage.raw = "NOT HTTP AT ALL\r\n\r\n";
    server.enqueue(garbage);
    EXPECT_EQ(task->start(server.url("/f").c_str(), target.c_str(), 0), -1);
    EXPECT_EQ(recorder.code, -1);
    EXPECT_EQ(recorder.message, "file server error, reply refused");
    EXPECT_EQ(ovtest::readFile(target), "old");
}

TEST_F(HttpDownloaderTest, capitalHttpsSchemaUsesVerifiedTls)
{
    ovtest::TestCa ca;
    // Verification is switched on with the test's own CA, so the download succeeds only if the
    // server's certificate is accepted. The setting is not part of the task, hence the reset at
    // the end for the tests that follow.
    kqwf::set_tls_verify_settings({true, ca.caCertPath()});
    FakeHttpServer secure(FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath});
    secure.enqueue(HttpReply::make(200, "over tls"));
    std::string url = "HTTPS://localhost:" + std::to_string(secure.port()) + "/s";
    EXPECT_EQ(task->start(url.c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ovtest::readFile(target), "over tls");
    kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings());
}

TEST_F(HttpDownloaderTest, proxySettingIsUsed)
{
    ovtest::FakeSocksServer proxy({"u", "p"});
    // Type 7 leads to a version 5 session here. The session's port is the HTTP server's, which
    // shows that the proxy was asked for the real target.
    task->set_proxy("127.0.0.1", proxy.port(), 7, "u", "p");
    server.enqueue(HttpReply::make(200, "proxied"));
    EXPECT_EQ(task->start(server.url("/p").c_str(), target.c_str(), 0), 0);
    EXPECT_EQ(ovtest::readFile(target), "proxied");
    ASSERT_EQ(proxy.sessions().size(), 1u);
    EXPECT_EQ(proxy.sessions()[0].version, 5);
    EXPECT_EQ(proxy.sessions()[0].port, server.port());
}

TEST(HttpDownloaderAsyncTest, asyncRunReportsFromItsOwnThreadAndEndsItself)
{
    ovtest::TempDir dir;
    FakeHttpServer server;
    server.enqueue(HttpReply::make(200, "async"));
    TaskRecorder recorder;
    // A plain pointer, unlike the fixture's unique_ptr: a detached task ends itself, so the test
    // must not delete it.
    HTTPDownloader* task = createHTTPDownloader(&recorder);
    EXPECT_EQ(task->start(server.url("/a").c_str(), dir.file("a").c_str(), 1), 0);
    // The 0 from start says nothing about the download, so the file is read only after the result
    // has come, within 5000 ms.
    ASSERT_TRUE(recorder.waitForResult(5000));
    EXPECT_EQ(recorder.code, 0);
    EXPECT_EQ(ovtest::readFile(dir.file("a")), "async");
}

} // namespace
} // namespace http_downloader_test
