/*
 * Downloads from fake servers and checks what each attempt leaves behind: the returned path, the
 * files in the folder, the recorded callback calls and the requests the server saw. The fixture
 * routes the downloader through a proxy to one such server; url builds addresses on the proxied
 * host, and the path of a request picks its answer. Tests of awkward servers swap in another
 * server with proxyTo before they download. A failed download must leave path, folder and recorder
 * untouched.
 */
#include "richcore/image/ImageDownloader.h"

#include "richcore/image/ParseSink.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakePictureServer.h"
#include "testing/net/PictureProxy.h"
#include "testing/richcore/ParseRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace image_downloader_test {

namespace {

// The explicit length keeps the zero bytes; made from the literal alone, the string would end at
// the first of them, after eight bytes.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR picture bytes", 29);
const std::string kHost = ovtest::PictureProxy::kHost;

class ImageDownloaderTest : public ::testing::Test {
protected:
    ImageDownloaderTest()
    {
        sink.callback = ovtest::ParseRecorder::callback;
        sink.context = recorder.context();
        server.setHandler([](const ovtest::RecordedRequest& r) {
            const std::string path = r.target.substr(r.target.find(kHost) + kHost.size());
            if (path == "/missing.png")
                return ovtest::HttpReply::make(404, "<html><body>Not Found</body></html>");
            ovtest::HttpReply reply = ovtest::HttpReply::make(200, kPng);
            reply.stallMidBody = path == "/stall.png";
            reply.closeMidBody = path == "/cut.png";
            return reply;
        });
    }

    std::string url(const std::string& target) const { return ovtest::PictureProxy::url(target); }
    // Both callers do this before their first download, so the downloader holds no connection made
    // through the old proxy.
    void proxyTo(int port)
    {
        proxy.reset();
        proxy.emplace(port);
    }

    std::vector<std::string> savedFiles() const
    {
        std::vector<std::string> names;
        // The folder does not exist until a download creates it; with an error code the iterator
        // is then simply at its end instead of throwing, and the list is empty.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The order of the members matters: folder needs dir, proxy needs the server's port, and
    // downloader keeps references to folder and sink, so it comes last and is destroyed first.
    ovtest::TempDir dir;
    std::string folder = dir.path() + "/cache/images";
    ovtest::ParseRecorder recorder;
    ParseSink sink;
    ovtest::FakeHttpServer server;
    std::optional<ovtest::PictureProxy> proxy{std::in_place, server.port()};
    ImageDownloader downloader{folder, sink};
};

// Covers the scheme, the extension (matched by case and at the very end of the URL), an empty
// host, foreign or empty ports and user names. The loopback entry carries the server's own port,
// so a direct connection to it would show up in the count.
TEST_F(ImageDownloaderTest, refusesUrlsThatAreNotPlainHttpPictures)
{
    const std::string host = kHost;
    for (const std::string& bad :
         {"https://" + host + "/a.png", "HTTP://" + host + "/a.png", "http://" + host, "http://" + host + "/",
          "http://" + host + "/a.jpeg", "http://" + host + "/a.JPG", "http://" + host + "/a",
          "http://" + host + "/a.png?size=1", "http://" + host + "/a.png/x", "http://" + host + "/a.png\\x",
          std::string("http:///a.png"), std::string("ftp://h/a.png"), "http://" + host + ":22/a.png",
          "http://" + host + ":8080/a.png", "http://" + host + ":/a.png", "http://user@" + host + "/a.png",
          "http://127.0.0.1:" + std::to_string(server.port()) + "/a.png"}) {
        std::string path = "unchanged";
        EXPECT_FALSE(downloader.download(bad, path)) << bad;
        EXPECT_EQ(path, "unchanged");
    }
    // No connection at all shows that the URL was refused before any network traffic, not after a
    // failed request.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_TRUE(savedFiles().empty());
}

// The second URL has its extension inside the query, which counts because only the end of the URL
// is looked at. It is saved as .jpg although the server sends PNG bytes: the extension comes from
// the URL, not from the content.
TEST_F(ImageDownloaderTest, savesPicturesUnderRandomNamesOverOneConnection)
{
    std::string first, second;
    ASSERT_TRUE(downloader.download(url("/a.png"), first));
    ASSERT_TRUE(downloader.download(url("/get?id=1&name=b.jpg"), second));
    EXPECT_EQ(server.connections(), 1);
    ASSERT_EQ(savedFiles().size(), 2u);
    for (const std::string& path : {first, second}) {
        const std::filesystem::path p(path);
        EXPECT_EQ(p.parent_path().string(), folder);
        const std::string stem = p.stem().string();
        EXPECT_EQ(stem.size(), 30u);
        EXPECT_EQ(stem.find_first_not_of(ImageDownloader::kNameAlphabet), std::string::npos) << stem;
        EXPECT_EQ(ovtest::readFile(path), kPng);
    }
    EXPECT_EQ(std::filesystem::path(first).extension(), ".png");
    EXPECT_EQ(std::filesystem::path(second).extension(), ".jpg");
    EXPECT_NE(first, second);
    ASSERT_EQ(recorder.calls().size(), 2u);
    EXPECT_EQ(recorder.calls()[0].kind, 2);
    EXPECT_EQ(recorder.texts(2), (std::vector<std::string>{first, second}));
    ASSERT_EQ(server.requests().size(), 2u);
    // The query must reach the server unchanged, in the full form a proxy is sent.
    EXPECT_EQ(server.requests()[1].target, url("/get?id=1&name=b.jpg"));
    EXPECT_EQ(server.requests()[1].method, "GET");
}

// Three ways to fail: an error status whose HTML body must not be saved as a picture, a body cut
// off by the server, and one that stops arriving. In the last two a file may already be partly
// written, so the folder is checked after each.
TEST_F(ImageDownloaderTest, failedAnswersLeaveNoFileAndNoCall)
{
    for (const char* target : {"/missing.png", "/cut.png", "/stall.png"}) {
        std::string path = "unchanged";
        EXPECT_FALSE(downloader.download(url(target), path)) << target;
        EXPECT_EQ(path, "unchanged");
        EXPECT_TRUE(savedFiles().empty()) << target;
    }
    EXPECT_TRUE(recorder.calls().empty());
    // The connection that stalled is not the end of the host.
    std::string path;
    EXPECT_TRUE(downloader.download(url("/a.png"), path));
}

TEST_F(ImageDownloaderTest, needsADownloadFolder)
{
    // Declared before the downloader, which reads it by reference at each download.
    std::string none;
    ImageDownloader withoutFolder(none, sink);
    std::string path;
    EXPECT_FALSE(withoutFolder.download(url("/a.png"), path));
    EXPECT_EQ(server.connections(), 0);
}

// Port 80 is the one port a URL may spell out; 22 and 8080 are refused in the first test.
TEST_F(ImageDownloaderTest, portEightyMayBeGiven)
{
    std::string path;
    EXPECT_TRUE(downloader.download("http://" + kHost + ":80/a.png", path));
}

// Servers that never finish, send without end or send the client elsewhere:
// each ends without a picture, within the time-outs and the byte cap, and
// no redirect leaves the host.
struct HostileServerCase {
    const char* name;
    const char* picture;
    const char* redirect; // %h: the picture host
    size_t requests;      // that reach the server
};

class HostileServerTest : public ImageDownloaderTest,
                          public ::testing::WithParamInterface<HostileServerCase> {};

TEST_P(HostileServerTest, givesNoPicture)
{
    ovtest::FakePictureServer pictures;
    // The parameter table cannot join the host into its constants, so it writes %h, which is
    // replaced here before the server gets the address.
    std::string location = GetParam().redirect;
    if (location.find("%h") != std::string::npos)
        location.replace(location.find("%h"), 2, kHost);
    pictures.setRedirect(location);
    proxyTo(pictures.port());

    std::string path = "unchanged";
    EXPECT_FALSE(downloader.download(url(std::string("/") + GetParam().picture), path));
    EXPECT_EQ(path, "unchanged");
    EXPECT_TRUE(savedFiles().empty());
    EXPECT_TRUE(recorder.calls().empty());
    // A redirect that was followed would add a target, so a count of 1 proves that the client
    // stopped at the first answer.
    EXPECT_EQ(pictures.targets().size(), GetParam().requests);
    // The cap ended the transfer; what the sockets still held on the way is small.
    EXPECT_LT(pictures.bytesSent(), CAsyncHttp::kMaxBytes + (32LL << 20));
}

// A redirect to itself is followed until the limit: the first request plus kMaxRedirects more. The
// case names become part of the test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Servers, HostileServerTest,
    ::testing::Values(HostileServerCase{"trickling", "trickle.png", "", 1},
                      HostileServerCase{"oneGigabyte", "huge.png", "", 1},
                      HostileServerCase{"toLoopbackSsh", "redirect.png", "http://127.0.0.1:22/x.png", 1},
                      HostileServerCase{"toAnotherHost", "redirect.png", "http://127.0.0.1/picture.png", 1},
                      HostileServerCase{"toAnotherPort", "redirect.png", "http://%h:8080/picture.png", 1},
                      HostileServerCase{"toHttps", "redirect.png", "https://%h/picture.png", 1},
                      HostileServerCase{"toAFile", "redirect.png", "file:///etc/hostname", 1},
                      HostileServerCase{"toItself", "redirect.png", "http://%h/redirect.png",
                                        1 + CAsyncHttp::kMaxRedirects}),
    [](const auto& info) { return std::string(info.param.name); });

// The relative address is resolved against the picture host, so the second target is again a full
// URL there.
TEST_F(ImageDownloaderTest, followsARedirectOnTheSameHost)
{
    ovtest::FakePictureServer pictures;
    pictures.setRedirect("/picture.png");
    proxyTo(pictures.port());
    std::string path;
    ASSERT_TRUE(downloader.download(url("/redirect.png"), path));
    EXPECT_EQ(ovtest::readFile(path), ovtest::plainPng(4, 4));
    EXPECT_EQ(pictures.targets(), (std::vector<std::string>{url("/redirect.png"), url("/picture.png")}));
}

} // namespace

} // namespace image_downloader_test
