/*
 * Uploads small, large and awkwardly named files to a loopback server and compares what arrived,
 * byte for byte where it matters, with the expected multipart body. The boundary is random, so
 * tests rebuild it from the id the recorder received through on_upload_id. Failure tests check the
 * reported code and text and that no success event or result text appears. Runs are synchronous
 * except the last one, which waits for its result.
 */
#include "sdk/core/http_tasks/http_uploader.h"
#include "sdk/core/http_tasks/http_uploader_impl.h"

#include "TaskRecorder.h"
#include "sdk/core/errors/ov_error_code.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace http_uploader_test {
namespace {

using ovtest::FakeHttpServer;
using ovtest::HttpReply;

namespace {

// The recorder is declared before the task that points to it, so it is destroyed after the task.
struct HttpUploaderTest : ::testing::Test {
    ovtest::TempDir dir;
    TaskRecorder recorder;
    std::unique_ptr<HTTPUploader> task{createHTTPUploader(&recorder)};
    FakeHttpServer server;
};

} // namespace

TEST_F(HttpUploaderTest, sendsTheFileAsMultipartImage)
{
    std::string file = dir.file("photo.png");
    // Eight bytes with a zero in the middle, so a body built with C string functions would come
    // out short.
    ovtest::writeFile(file, std::string("PNG\0data", 8));
    server.enqueue(HttpReply::make(200, "http://files.example/p/1.png"));
    // The uploader's log line goes to standard output, so the capture has to be in place before
    // start and is taken right after it.
    ovtest::StdoutCapture out;
    ASSERT_EQ(task->start(server.url("/upload?u=1").c_str(), file.c_str(), 0), 0);
    std::string printed = out.take();
    EXPECT_STREQ(task->result(), "http://files.example/p/1.png");
    EXPECT_EQ(std::string(task->file_path()), file);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"id", "success", "result"}));
    EXPECT_EQ(recorder.code, 0);
    EXPECT_EQ(recorder.message, "OK");
    ASSERT_EQ(recorder.uploadId.size(), 32u);
    EXPECT_EQ(recorder.uploadId.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The id has 32 characters and the boundary uses the last 16.
    std::string h = recorder.uploadId.substr(16);

    auto r = server.requests().at(0);
    EXPECT_EQ(r.raw.substr(0, r.raw.find("\r\n")), "POST /upload?u=1 HTTP/1.1");
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=----" + h);
    EXPECT_EQ(r.header("Connection"), "Keep-Alive");
    EXPECT_EQ(r.header("Keep-Alive"), "30");
    EXPECT_EQ(r.header("Accept"), "*/*");
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_FALSE(r.hasHeader("User-Agent"));
    // The delimiter line has two dashes more than the boundary in the Content-Type header, and the
    // closing one ends in two further dashes. In all 118 bytes of head, 8 of file and 28 of tail
    // make 154.
    std::string expected = "------" + h +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"photo.png\""
                           "\r\nContent-Type: image/png\r\n\r\n" +
                           std::string("PNG\0data", 8) + "\r\n------" + h + "--\r\n";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(expected.size()));
    // The log gives two sizes: the whole body first, then the file's own bytes.
    EXPECT_NE(printed.find("http upload file , file_size=" + std::to_string(expected.size()) +
                           ", load buffer size=8"),
              std::string::npos)
        << printed;
}

namespace {

// A file to create in a folder below the temporary one, with the filename and image type expected
// in the multipart head.
struct NameCase {
    const char* name;
    const char* folder;
    const char* file;
    const char* disposition;
    const char* type;
};

// Takes WithParamInterface and not TestWithParam, because the fixture is already a Test and a
// second Test base would clash.
class HttpUploaderNames : public HttpUploaderTest, public ::testing::WithParamInterface<NameCase> {};

} // namespace

TEST_P(HttpUploaderNames, fileNameAndImageTypeAreSafe)
{
    const NameCase& c = GetParam();
    std::string folder = dir.file(c.folder);
    // The folder "." exists already, which create_directories accepts.
    std::filesystem::create_directories(folder);
    ovtest::writeFile(folder + "/" + c.file, "x");
    server.enqueue(HttpReply::make(200, "u"));
    ASSERT_EQ(task->start(server.url("/").c_str(), (folder + "/" + c.file).c_str(), 0), 0);
    std::string body = server.requests().at(0).body;
    // The closing quote and line break are part of the search, so a name that is cut short or
    // carries a raw quote does not match.
    EXPECT_NE(body.find(std::string("filename=\"") + c.disposition + "\"\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find(std::string("Content-Type: image/") + c.type + "\r\n\r\n"), std::string::npos)
        << body;
}

// The dotted folder case looks for a dot in the file name alone: "v1.2/scan" must give "jpg". In
// the last case CR and LF each become three characters, which keeps the header on one line.
INSTANTIATE_TEST_SUITE_P(
    HttpUploaderTest, HttpUploaderNames,
    ::testing::Values(NameCase{"noDotIsJpg", ".", "picture", "picture", "jpg"},
                      NameCase{"dottedFolderIsNotTheType", "v1.2", "scan", "scan", "jpg"},
                      NameCase{"lastDotCounts", ".", "a.b.gif", "a.b.gif", "gif"},
                      NameCase{"quoteIsEscaped", ".", "say\"hi\".png", "say%22hi%22.png", "png"},
                      NameCase{"lineBreakIsEscaped", ".", "two\r\nlines.jpeg", "two%0D%0Alines.jpeg",
                               "jpeg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpUploaderEscapeTest, quotedParameterCharactersArePercentEncoded)
{
    // Only the quote, CR and LF change; the letters between them show that other characters pass
    // through.
    EXPECT_EQ(escape_multipart_name("a\"b\rc\nd"), "a%22b%0Dc%0Ad");
    EXPECT_EQ(upload_image_type("/x.y/z"), "jpg");
    EXPECT_EQ(upload_image_type("z.webp"), "webp");
}

namespace {

// The reply to serve, whether to cut it off, and the code and text the handler must receive.
struct FailureCase {
    const char* name;
    int status;
    std::string body;
    bool closeMid;
    int code;
    std::string message;
};

class HttpUploaderFailures : public HttpUploaderTest, public ::testing::WithParamInterface<FailureCase> {};

} // namespace

TEST_P(HttpUploaderFailures, failureIsReportedWithItsText)
{
    const FailureCase& c = GetParam();
    std::string file = dir.file("f.png");
    ovtest::writeFile(file, "img");
    HttpReply r = HttpReply::make(c.status, c.body);
    r.closeMidBody = c.closeMid;
    server.enqueue(r);
    EXPECT_EQ(task->start(server.url("/up").c_str(), file.c_str(), 0), -1);
    EXPECT_EQ(recorder.code, c.code);
    EXPECT_EQ(recorder.message, c.message);
    EXPECT_STREQ(task->result(), "");
    // The id event may come first, but the result must be the last event and no success may
    // precede it.
    EXPECT_EQ(recorder.events.back(), "result");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "success"), 0);
}

// The 500 reply has a body, so its text must come from the status and not from "oops". The cut-off
// reply has status 200 and still fails, with the transport code 5.
INSTANTIATE_TEST_SUITE_P(HttpUploaderTest, HttpUploaderFailures,
                         ::testing::Values(FailureCase{"statusNot200", 500, "oops", false, -1,
                                                       "file server error, http status !=200"},
                                           FailureCase{"emptyBody", 200, "", false, -1,
                                                       "file server error,  content(url) is empty"},
                                           FailureCase{"cutOff", 200, "http://files/x", true, 5,
                                                       ov_err2str(5)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpUploaderTest, earlyFailuresAreReported)
{
    // The file does not exist yet, so this also shows that the URL is checked before the file is
    // opened.
    EXPECT_EQ(task->start("http://bad host/", dir.file("f").c_str(), 0), -1);
    EXPECT_EQ(recorder.message, "url parse error");
    EXPECT_EQ(recorder.code, -1);
    std::string refused = "http://127.0.0.1:" + std::to_string(ovtest::unusedLoopbackPort()) + "/u";
    // The file has to exist now: it is opened before connecting, and without it the run would
    // report 10003 and not the refused connection's 3.
    ovtest::writeFile(dir.file("f"), "x");
    EXPECT_EQ(task->start(refused.c_str(), dir.file("f").c_str(), 0), -1);
    EXPECT_EQ(recorder.code, 3);
    EXPECT_EQ(recorder.message, ov_err2str(3));
}

TEST_F(HttpUploaderTest, missingFileIsNotUploaded)
{
    EXPECT_EQ(task->start(server.url("/up").c_str(), dir.file("absent.png").c_str(), 0), -1);
    EXPECT_EQ(recorder.code, 10003);
    EXPECT_EQ(recorder.message, ov_err2str(10003));
    // The file is opened before the connection is made, so the server sees nothing.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpUploaderTest, largeFileGoesOutWhole)
{
    // 3 MiB + 17 bytes is 48 full pieces of 64 KiB and a short last one, so both the loop and its
    // remainder are used.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    // i * 7 alone repeats every 256 bytes and would make all the pieces alike. Adding i / 65536
    // shifts each 64 KiB block by one, so a lost, doubled or swapped piece changes the comparison.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 65536);
    std::string file = dir.file("big.png");
    ovtest::writeFile(file, content);
    server.enqueue(HttpReply::make(200, "u"));
    ASSERT_EQ(task->start(server.url("/up").c_str(), file.c_str(), 0), 0);
    std::string h = recorder.uploadId.substr(16);
    std::string body = server.requests().at(0).body;
    EXPECT_EQ(body, multipart_head(h, file) + content + "\r\n------" + h + "--\r\n");
}

namespace {

// A file whose size says more than it holds: the kernel's attribute files
// report 4096 bytes and give only their few bytes of text.
std::string fileShorterThanItsSize()
{
    for (const char* path : {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                             "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        struct stat info {};
        // Compares the reported size with what a read really gives, and moves on to the next path
        // if the file is missing or its size is true. An empty return means that none fits.
        if (::stat(path, &info) == 0 && ovtest::readFile(path).size() < static_cast<size_t>(info.st_size))
            return path;
    }
    return std::string();
}

} // namespace

TEST_F(HttpUploaderTest, fileThatEndsBeforeItsSizeFailsWithoutACompleteRequest)
{
    const std::string file = fileShorterThanItsSize();
    ASSERT_FALSE(file.empty()) << "no file whose size overstates its content";
    // A complete request would be answered with success, so the failure below can only come from
    // the uploader noticing the missing bytes.
    server.setDefaultReply(HttpReply::make(200, "http://files/cut"));
    EXPECT_EQ(task->start(server.url("/up").c_str(), file.c_str(), 0), -1);
    EXPECT_EQ(recorder.code, 10003);
    EXPECT_EQ(recorder.message, ov_err2str(10003));
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "success"), 0);
    EXPECT_STREQ(task->result(), "");
    // The headers did go out, but the body stayed below its Content-Length and the connection was
    // closed, so the server counts no request.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpUploaderAsyncTest, asyncUploadEndsWithItsResult)
{
    ovtest::TempDir dir;
    ovtest::writeFile(dir.file("a.jpg"), "jpeg");
    FakeHttpServer server;
    server.enqueue(HttpReply::make(200, "http://f/a.jpg"));
    TaskRecorder recorder;
    // Not deleted here, since a detached task ends itself. The server and the recorder stay in
    // scope while the test waits for the result.
    HTTPUploader* task = createHTTPUploader(&recorder);
    EXPECT_EQ(task->start(server.url("/up").c_str(), dir.file("a.jpg").c_str(), 1), 0);
    ASSERT_TRUE(recorder.waitForResult(5000));
    EXPECT_EQ(recorder.code, 0);
}

} // namespace
} // namespace http_uploader_test
