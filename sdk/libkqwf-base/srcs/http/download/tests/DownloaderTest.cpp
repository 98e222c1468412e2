/*
 * Runs whole downloads over loopback against a fake HTTP or TLS server and checks the notified
 * codes, the file left behind and the requests sent. One pool thread, started for the whole run,
 * calls the Recorder, while the test thread blocks until DL_RELEASED arrives as the last note. A
 * Recorder therefore serves one download, and tests that start several make a fresh one for each.
 * The expected lists hold the codes as numbers: 3 connecting, 2 progress, 1 complete, 0 released,
 * and negative values for failures.
 */
#include "http/download/downloader.h"

#include "base/gzip/gzip.h"
#include "networking/tls_settings/tls_settings.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/TestTime.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace downloader_test {
namespace {

using namespace kqwf::http::download;
using ovtest::FakeHttpServer;
using ovtest::HttpReply;

namespace {

// Gives the download pool its one thread before the first test and joins it after the last, so
// tests share the pool and never start or stop it themselves.
class DownloadPoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override { run_context_pool(); }
    void TearDown() override { stop_context_pool(); }
};

// The variable exists for its initializer, which registers the environment during static
// initialization, before the tests run.
const auto* const g_environment = ovtest::addEnvironment(new DownloadPoolEnvironment);

// A copy of the counters at one notification. The downloader reuses a single DownloadStatus, so
// keeping the pointer would show later values.
struct Note {
    int32_t status;
    int64_t total;
    int64_t offset;
    int64_t received;
    int32_t completed;
};

// Collects the notifications of one download.
class Recorder {
public:
    // Static because the downloader takes a plain function pointer; the recorder comes back
    // through user_data. Runs on the pool's thread, hence the lock.
    static void callback(DownloadStatus* status)
    {
        auto* self = static_cast<Recorder*>(status->user_data);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_notes.push_back(
            Note{status->status, status->total, status->offset, status->received, status->completed});
        self->m_id = status->id;
        // Notified with the lock held: after DL_RELEASED the waiting test may destroy the
        // recorder, and it cannot pass its wait until this callback has released the lock and is
        // done with m_changed.
        self->m_changed.notify_all();
    }
    // Waits for the final notification; the statuses in order.
    std::vector<int32_t> statuses()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The result of the wait is ignored. On a timeout the list so far is returned, without the
        // final 0, and the comparison in the test fails instead of hanging.
        m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(10)),
                           [&] { return !m_notes.empty() && m_notes.back().status == DL_RELEASED; });
        std::vector<int32_t> result;
        for (const auto& n : m_notes)
            result.push_back(n.status);
        return result;
    }
    // Waits until a note reports at least this many bytes received.
    bool waitForReceived(int64_t bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Looks at the newest note, whatever its status, and returns false when the time runs out.
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(10)),
                                  [&] { return !m_notes.empty() && m_notes.back().received >= bytes; });
    }
    std::vector<Note> notes()
    {
        // Called for its wait. It has released m_mutex when it returns, so the lock below does not
        // deadlock.
        statuses();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notes;
    }
    // Does not wait, so it is empty until a first notification has come; call it after statuses()
    // or notes().
    std::string id()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_id;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Note> m_notes;
    std::string m_id;
};

// Statuses with runs of progress notes folded into one.
std::vector<int32_t> folded(const std::vector<int32_t>& statuses)
{
    // The number of progress notes depends on how the body is split into reads, so {3, 2, 2, 1, 0}
    // becomes {3, 2, 1, 0}. Repeated codes of other kinds stay, such as the two 3s of a redirect.
    std::vector<int32_t> out;
    for (int32_t s : statuses)
        if (out.empty() || !(s == DL_PROGRESS && out.back() == DL_PROGRESS))
            out.push_back(s);
    return out;
}

class DownloaderTest : public ::testing::Test {
protected:
    // Runs one download to its end and returns the codes unfolded. It uses the fixture's recorder,
    // so a second call in the same test would find the earlier DL_RELEASED and might return too
    // soon.
    std::vector<int32_t> download(const std::string& url, bool resume = false, uint16_t maxRedirects = 1,
                                  const char* form = nullptr)
    {
        // Value-initialized, so fields not set here are off: a null id asks for a random one, and
        // max_size 0 means no cap.
        DownloadOptions options{};
        options.callback = &Recorder::callback;
        options.url = url.c_str();
        options.form_data = form;
        options.path = target.c_str();
        options.resume = resume;
        options.max_redirects = maxRedirects;
        options.user_data = &recorder;
        // The constructor copies the strings before this returns, so the pointers need not outlive
        // the call.
        start_download(options);
        return recorder.statuses();
    }

    // The order of these members matters: target is built from dir, and server, declared last, is
    // destroyed first, while the recorder used by a reply's atSplit hook still exists.
    ovtest::TempDir dir;
    std::string target = dir.file("file.bin");
    Recorder recorder;
    FakeHttpServer server;
};

// One reply size against the fixed cap of 1000 bytes, sent either with a Content-Length or in
// chunks.
struct SizeCapCase {
    const char* name;
    bool chunked;
    size_t bytes;
    bool completes;
};

class DownloaderSizeCapTest : public DownloaderTest, public ::testing::WithParamInterface<SizeCapCase> {};

TEST_P(DownloaderSizeCapTest, resourceLargerThanTheCapFails)
{
    HttpReply reply = HttpReply::make(200, std::string(GetParam().bytes, 'b'));
    if (GetParam().chunked) {
        // A chunked reply announces no length, so the cap can act only on what has arrived. 2000
        // bytes go out as four chunks of 500.
        reply.framing = HttpReply::Framing::Chunked;
        reply.chunkSize = 500;
    }
    server.enqueue(reply);
    const std::string url = server.url("/big");
    DownloadOptions options{};
    options.callback = &Recorder::callback;
    options.url = url.c_str();
    options.path = target.c_str();
    options.max_size = 1000;
    options.user_data = &recorder;
    start_download(options);
    const std::vector<int32_t> statuses = folded(recorder.statuses());
    // Exactly one note lies between connecting and release, so a refused resource must fail before
    // any progress is reported.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses.front(), DL_CONNECTING);
    EXPECT_EQ(statuses.back(), DL_RELEASED);
    if (GetParam().completes) {
        EXPECT_EQ(statuses[1], DL_COMPLETE);
    } else {
        // The exact code is left open: the parser gets the cap too, and its errors become
        // DL_HTTP_FAILURE, while within_cap() gives DL_TOO_LARGE.
        EXPECT_LT(statuses[1], 0);
    }
    // Holds for failures too, since the size is checked before each write.
    EXPECT_LE(ovtest::readFile(target).size(), 1000u);
}

// 1000 and 1001 pin the boundary: a resource of exactly the cap is accepted and one more byte is
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, DownloaderSizeCapTest,
                         ::testing::Values(SizeCapCase{"atTheCap", false, 1000, true},
                                           SizeCapCase{"lengthPastTheCap", false, 1001, false},
                                           SizeCapCase{"lengthFarPastTheCap", false, 1 << 20, false},
                                           SizeCapCase{"chunkedPastTheCap", true, 2000, false}),
                         [](const ::testing::TestParamInfo<SizeCapCase>& info) { return info.param.name; });

TEST_F(DownloaderTest, lengthBodyInTwoReadsNotifiesProgressThenComplete)
{
    HttpReply r = HttpReply::make(200, "0123456789");
    // The body has 10 bytes, so the serialized size less 10 is the length of the head. Splitting 4
    // bytes later sends the head with "0123" first and "456789" after it.
    const size_t head = r.serialize().size() - 10;
    r.splitAt = {head + 4};
    // The rest goes out only once the first part was reported, so it cannot
    // join the first part in one read.
    r.atSplit = [this] { EXPECT_TRUE(recorder.waitForReceived(4)); };
    server.enqueue(r);
    // Not folded, because the forced split makes the number of notes exact: one progress and one
    // completion.
    EXPECT_EQ(download(server.url("/file")), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(ovtest::readFile(target), "0123456789");
    const auto notes = recorder.notes();
    EXPECT_EQ(notes[1].received, 4);
    EXPECT_EQ(notes[2].received, 10);
    EXPECT_EQ(notes[2].total, 10);
    EXPECT_EQ(notes[2].completed, 1);
    // No id was given, so this is the length of the random one.
    EXPECT_EQ(recorder.id().size(), 32u);
}

TEST_F(DownloaderTest, getRequestCarriesHostWithPortRefererAndClose)
{
    server.enqueue(HttpReply::make(200, "x"));
    download(server.url("/a/b?q=1"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/a/b?q=1");
    // A GET names the port in Host, unlike the form request, and uses its own URL as referer
    // because none was set.
    EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(request.header("Referer"), server.url("/a/b?q=1"));
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("Connection"), "Close");
    EXPECT_FALSE(request.hasHeader("User-Agent"));
    // Without resume no Range is sent, not even one starting at 0.
    EXPECT_FALSE(request.hasHeader("Range"));
}

TEST_F(DownloaderTest, formDataIsPostedAsAForm)
{
    server.enqueue(HttpReply::make(200, "ok"));
    // The two-byte reply comes in one read with its head, so completion is reported without a
    // progress note before it.
    EXPECT_EQ(download(server.url("/form"), false, 1, "a=1&b=2"), (std::vector<int32_t>{3, 1, 0}));
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "a=1&b=2");
    // The form request leaves the port out of Host, although the server does not listen on the
    // default one.
    EXPECT_EQ(request.header("Host"), "127.0.0.1");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("User-Agent"), "VU Reruzevorir");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
    EXPECT_EQ(ovtest::readFile(target), "ok");
}

TEST_F(DownloaderTest, chunkedBodyIsWrittenWhole)
{
    HttpReply r = HttpReply::make(200, "abcdefghij");
    r.framing = HttpReply::Framing::Chunked;
    // Ten bytes in chunks of 3 arrive as "abc", "def", "ghi" and "j", so the chunk framing must be
    // removed from the middle of the body as well as its ends.
    r.chunkSize = 3;
    server.enqueue(r);
    // Exact without folding: a collected body is written once, which gives one progress note and
    // then the completion, however the reads were split.
    EXPECT_EQ(download(server.url("/c")), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(ovtest::readFile(target), "abcdefghij");
}

TEST_F(DownloaderTest, gzipBodiesAreDecoded)
{
    const std::string plain(5000, 'z');
    std::string packed(kqwf::gzip_compress_bound(plain.size()) + 64, '\0');
    size_t packedSize = packed.size();
    // packedSize goes in as the room in the buffer and comes out as the packed length, to which
    // the string is then cut.
    ASSERT_EQ(kqwf::gzip_compress(plain.data(), plain.size(), &packed[0], packedSize), 0);
    packed.resize(packedSize);
    // Both framings go through the collecting path. With Content-Length the announced size is the
    // packed one, far below the 5000 bytes written, so it must not decide when the download is
    // complete.
    for (auto framing : {HttpReply::Framing::Chunked, HttpReply::Framing::ContentLength}) {
        HttpReply r = HttpReply::make(200, packed);
        r.framing = framing;
        r.headers = {{"Content-Encoding", "gzip"}};
        server.enqueue(r);
        // The fixture's recorder would already end in DL_RELEASED on the second round, and its
        // wait would return at once.
        Recorder fresh;
        DownloadOptions options{};
        options.callback = &Recorder::callback;
        const std::string url = server.url("/gz");
        options.url = url.c_str();
        // Both rounds use the same target; without resume, the second replaces the file of the
        // first.
        options.path = target.c_str();
        options.user_data = &fresh;
        start_download(options);
        EXPECT_EQ(folded(fresh.statuses()).back(), 0);
        EXPECT_EQ(ovtest::readFile(target), plain);
    }
}

TEST_F(DownloaderTest, resumeContinuesAfterTheExistingBytes)
{
    const std::string all(100, 'r');
    // Leaves the first 40 of 100 bytes on disk. The server sends just the other 60, so a correct
    // file proves that they were appended.
    ovtest::writeFile(target, all.substr(0, 40));
    HttpReply r = HttpReply::make(206, all.substr(40));
    r.headers = {{"Content-Range", "bytes 40-99/100"}};
    server.enqueue(r);
    EXPECT_EQ(folded(download(server.url("/r"), true)), (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(server.requests().at(0).header("Range"), "bytes=40-");
    EXPECT_EQ(ovtest::readFile(target), all);
    const auto notes = recorder.notes();
    // The offset and the received count stay separate and add up to the total: 40 + 60 = 100.
    EXPECT_EQ(notes[1].offset, 40);
    EXPECT_EQ(notes[1].total, 100);
    EXPECT_EQ(notes[1].received, 60);
}

TEST_F(DownloaderTest, resumeAnsweredWithTheWholeResourceStartsOver)
{
    // The server answers the range request with 200 and everything. Appending would leave
    // "OLD-BYTESfresh content", so the old bytes have to go first.
    ovtest::writeFile(target, "OLD-BYTES");
    server.enqueue(HttpReply::make(200, "fresh content"));
    EXPECT_EQ(folded(download(server.url("/r"), true)), (std::vector<int32_t>{3, 1, 0}));
    EXPECT_EQ(ovtest::readFile(target), "fresh content");
}

TEST_F(DownloaderTest, resumeWithARangeThatDoesNotContinueTheFileStartsOver)
{
    const std::string all(100, 'n');
    ovtest::writeFile(target, std::string(40, 'o'));
    // Answers by header instead of from a queue: a request with Range gets a part starting at 10,
    // where the file needs 40, and one without gets the whole resource.
    server.setHandler([&](const ovtest::RecordedRequest& request) {
        if (request.hasHeader("Range")) {
            HttpReply r = HttpReply::make(206, all.substr(10));
            r.headers = {{"Content-Range", "bytes 10-99/100"}};
            return r;
        }
        return HttpReply::make(200, all);
    });
    const auto statuses = download(server.url("/r"), true);
    EXPECT_EQ(statuses.back(), 0);
    // Only the last two codes are checked, as the attempt that was given up adds a connecting note
    // and progress may come in between.
    EXPECT_EQ(statuses[statuses.size() - 2], 1);
    EXPECT_EQ(ovtest::readFile(target), all);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The local file was dropped, so the second request asks for everything. Sending the range
    // again would bring the same unusable part.
    EXPECT_FALSE(requests[1].hasHeader("Range"));
}

TEST_F(DownloaderTest, withoutResumeAnExistingFileIsReplaced)
{
    // Longer than the new content on purpose: writing over it from byte 0 without removing it
    // would leave its tail behind.
    ovtest::writeFile(target, "a much longer old file content");
    server.enqueue(HttpReply::make(200, "new"));
    download(server.url("/n"));
    EXPECT_EQ(ovtest::readFile(target), "new");
    EXPECT_FALSE(server.requests().at(0).hasHeader("Range"));
}

struct RedirectCase {
    const char* name;
    std::string location; // "<base>" stands for the server's own URL
    std::string finalTarget;
};

class DownloaderRedirectTest : public DownloaderTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(DownloaderRedirectTest, redirectContinuesAtTheLocation)
{
    std::string location = GetParam().location;
    // The server's port is known only at run time, so the case holds a placeholder. "<base>" has 6
    // characters, and the rest is the path handed to url().
    if (location.rfind("<base>", 0) == 0)
        location = server.url(location.substr(6));
    HttpReply moved = HttpReply::make(302);
    moved.headers = {{"Location", location}};
    // Replies are queued in order: the redirect answers the first request and the body the second.
    server.enqueue(moved);
    server.enqueue(HttpReply::make(200, "there"));
    // Each attempt announces itself, hence two 3s. The 302 itself gives no progress note.
    EXPECT_EQ(folded(download(server.url("/dir/start"))), (std::vector<int32_t>{3, 3, 1, 0}));
    EXPECT_EQ(ovtest::readFile(target), "there");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, GetParam().finalTarget);
    EXPECT_EQ(requests[1].method, "GET");
}

// The three forms of a location: one with a host is used as it stands, a leading slash replaces
// the whole path, and "next.bin" is put into "/dir/", the folder of "/dir/start".
INSTANTIATE_TEST_SUITE_P(Locations, DownloaderRedirectTest,
                         ::testing::Values(RedirectCase{"absolute", "<base>/moved/here", "/moved/here"},
                                           RedirectCase{"rootRelative", "/moved/here", "/moved/here"},
                                           RedirectCase{"pathRelative", "next.bin", "/dir/next.bin"}),
                         [](const ::testing::TestParamInfo<RedirectCase>& info) { return info.param.name; });

TEST_F(DownloaderTest, secondRedirectBeyondTheLimitFails)
{
    HttpReply again = HttpReply::make(302);
    again.headers = {{"Location", server.url("/again")}};
    // Every request gets the same redirect, so the limit is what ends the loop.
    server.setDefaultReply(again);
    // With a limit of 1 the first redirect is followed, giving the second 3, and the next one ends
    // in -6 without another connection.
    EXPECT_EQ(download(server.url("/loop"), false, 1), (std::vector<int32_t>{3, 3, -6, 0}));
}

TEST_F(DownloaderTest, redirectWithoutLocationFails)
{
    server.enqueue(HttpReply::make(302));
    // Fails with the general HTTP code and opens no second connection.
    EXPECT_EQ(download(server.url("/x")), (std::vector<int32_t>{3, -4, 0}));
}

TEST_F(DownloaderTest, errorStatusFailsAndNeverWritesTheErrorPage)
{
    server.enqueue(HttpReply::make(404, "<html>Not Found</html>"));
    // Has to exist before the download starts, as it catches the log line checked below.
    ovtest::StdoutCapture capture;
    EXPECT_EQ(download(server.url("/missing")), (std::vector<int32_t>{3, -4, 0}));
    EXPECT_NE(capture.take().find("http download have error code = 404"), std::string::npos);
    // The status is judged before any body byte is written, so the text of the error page does not
    // reach the file.
    EXPECT_EQ(ovtest::readFile(target), "");
}

TEST_F(DownloaderTest, otherTransferCodingIsUnsupported)
{
    HttpReply r;
    // Written raw to send a transfer coding that contains "chunked" but is not equal to it; the
    // downloader accepts only the exact value.
    r.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n";
    server.enqueue(r);
    EXPECT_EQ(download(server.url("/t")), (std::vector<int32_t>{3, -7, 0}));
}

TEST_F(DownloaderTest, emptyBodyCompletes)
{
    server.enqueue(HttpReply::make(200, ""));
    // A length of 0 takes the collected path, so even an empty body gives a progress note, with
    // nothing received, before completion.
    EXPECT_EQ(folded(download(server.url("/empty"))), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(ovtest::readFile(target), "");
}

TEST_F(DownloaderTest, peerDroppingMidBodyIsAConnectionLoss)
{
    HttpReply r = HttpReply::make(200, std::string(1000, 'd'));
    // The head promises 1000 bytes and the connection ends before they are all sent. The request
    // had gone out, so the code is -2 for a lost connection and not -1 for a failed connect.
    r.closeMidBody = true;
    server.enqueue(r);
    const auto statuses = folded(download(server.url("/drop")));
    EXPECT_EQ(statuses, (std::vector<int32_t>{3, 2, -2, 0}));
}

// One download that cannot get going. An empty url stands for a loopback port nobody listens on,
// chosen at run time; badPath puts the target into a folder that does not exist.
struct BadStartCase {
    const char* name;
    std::string url;
    bool badPath;
    std::vector<int32_t> statuses;
};

class DownloaderStartTest : public DownloaderTest, public ::testing::WithParamInterface<BadStartCase> {};

TEST_P(DownloaderStartTest, failsBeforeOrAtConnect)
{
    // Changed before download() reads it, as the file is opened when the downloader is
    // constructed.
    if (GetParam().badPath)
        target = dir.file("missing/folder/file.bin");
    std::string url = GetParam().url;
    if (url.empty())
        url = "http://127.0.0.1:" + std::to_string(ovtest::unusedLoopbackPort()) + "/x";
    EXPECT_EQ(download(url), GetParam().statuses);
}

// A refused address or an unopened file fails before DL_CONNECTING, so those lists have no 3. The
// file is checked before the URL, and the refused port is noticed only after the attempt was
// announced.
INSTANTIATE_TEST_SUITE_P(Cases, DownloaderStartTest,
                         ::testing::Values(BadStartCase{"ftpScheme", "ftp://127.0.0.1/file", false, {-3, 0}},
                                           BadStartCase{"notAUrl", "::::", false, {-3, 0}},
                                           BadStartCase{"refused", "", false, {3, -1, 0}},
                                           BadStartCase{
                                               "unwritablePath", "http://127.0.0.1:1/x", true, {-5, 0}}),
                         [](const ::testing::TestParamInfo<BadStartCase>& info) { return info.param.name; });

class DownloaderTlsTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so the defaults are put back for the tests
    // that follow.
    void TearDown() override { kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings()); }

    ovtest::TestCa ca;
    ovtest::TempDir dir;
    Recorder recorder;
};

TEST_F(DownloaderTlsTest, httpsDownloadVerifiesTheServer)
{
    // Set before the downloads start, because start() reads the verification setting when it
    // creates the TLS connector.
    kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings{true, ca.caCertPath()});
    FakeHttpServer good(FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath});
    good.enqueue(HttpReply::make(200, "tls body"));
    // Not issued by the configured CA, so the handshake has to fail even though the server would
    // answer.
    const auto bad = ca.issue(ovtest::TestCa::Kind::SelfSigned);
    FakeHttpServer selfSigned(FakeHttpServer::Tls{bad.certPath, bad.keyPath});
    for (auto* server : {&good, &selfSigned}) {
        Recorder fresh;
        const std::string url = server->url("/s");
        // Separate files, so that the second download cannot change what the first one is checked
        // for.
        const std::string path = dir.file(server == &good ? "good" : "bad");
        DownloadOptions options{};
        options.callback = &Recorder::callback;
        options.url = url.c_str();
        options.path = path.c_str();
        options.user_data = &fresh;
        start_download(options);
        if (server == &good) {
            EXPECT_EQ(fresh.statuses(), (std::vector<int32_t>{3, 1, 0}));
            EXPECT_EQ(ovtest::readFile(path), "tls body");
        } else {
            // A failed handshake closes without a read, and on_close() reports it as a failed
            // connect because no request was sent.
            EXPECT_EQ(fresh.statuses(), (std::vector<int32_t>{3, -1, 0}));
        }
    }
}

// From https the download never goes on over plain http, whatever the
// redirect says; with https_only plain http is refused from the start.
TEST_F(DownloaderTlsTest, httpsOnlyAndNoDowngradeOnRedirect)
{
    kqwf::set_tls_verify_settings(kqwf::TlsVerifySettings{true, ca.caCertPath()});
    FakeHttpServer tls(FakeHttpServer::Tls{ca.server().certPath, ca.server().keyPath});
    FakeHttpServer plain;
    // The plain server would answer any request, so a refusal has to come from the downloader
    // itself.
    plain.setDefaultReply(HttpReply::make(200, "plain body"));
    HttpReply moved = HttpReply::make(302);
    moved.headers.emplace_back("Location", plain.url("/p"));
    tls.enqueue(moved);
    struct Case {
        std::string url;
        bool httpsOnly;
        std::vector<int32_t> statuses;
    };
    // The first case connects over TLS and fails at the redirect, hence a 3 before -3. The second
    // is refused by https_only before anything is announced.
    for (const Case& c : {Case{tls.url("/moved"), false, {3, -3, 0}}, Case{plain.url("/p"), true, {-3, 0}}}) {
        Recorder fresh;
        const std::string path = dir.file("f");
        DownloadOptions options{};
        options.callback = &Recorder::callback;
        options.url = c.url.c_str();
        options.path = path.c_str();
        // Allows one redirect; with 0 the first case would end in -6 at the limit and never reach
        // the check for plain http.
        options.max_redirects = 1;
        options.https_only = c.httpsOnly;
        options.user_data = &fresh;
        start_download(options);
        EXPECT_EQ(fresh.statuses(), c.statuses) << c.url;
    }
    // Covers both cases: neither the redirect nor the direct start may have sent a request to the
    // plain server.
    EXPECT_TRUE(plain.requests().empty());
}

} // namespace

} // namespace
} // namespace downloader_test
