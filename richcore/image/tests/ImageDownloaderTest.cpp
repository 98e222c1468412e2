#include "richcore/image/ImageDownloader.h"

#include "richcore/image/ParseSink.h"
#include "testing/TempDir.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/richcore/ParseRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR picture bytes", 29);

class ImageDownloaderTest : public ::testing::Test {
protected:
    ImageDownloaderTest()
    {
        sink.callback = ovtest::ParseRecorder::callback;
        sink.context = recorder.context();
        server.setHandler([](const ovtest::RecordedRequest& r) {
            if (r.target == "/missing.png")
                return ovtest::HttpReply::make(404, "<html><body>Not Found</body></html>");
            ovtest::HttpReply reply = ovtest::HttpReply::make(200, kPng);
            reply.stallMidBody = r.target == "/stall.png";
            reply.closeMidBody = r.target == "/cut.png";
            return reply;
        });
    }

    std::string url(const std::string& target) const { return server.url(target); }

    std::vector<std::string> savedFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ovtest::TempDir dir;
    std::string folder = dir.path() + "/cache/images";
    ovtest::ParseRecorder recorder;
    ParseSink sink;
    ovtest::FakeHttpServer server;
    ImageDownloader downloader{folder, sink};
};

TEST_F(ImageDownloaderTest, refusesUrlsThatAreNotPlainHttpPictures)
{
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    for (const std::string& bad :
         {"https://" + host + "/a.png", "HTTP://" + host + "/a.png", "http://" + host, "http://" + host + "/",
          "http://" + host + "/a.jpeg", "http://" + host + "/a.JPG", "http://" + host + "/a",
          "http://" + host + "/a.png?size=1", "http://" + host + "/a.png/x", "http://" + host + "/a.png\\x",
          std::string("http:///a.png"), std::string("ftp://h/a.png")}) {
        std::string path = "unchanged";
        EXPECT_FALSE(downloader.download(bad, path)) << bad;
        EXPECT_EQ(path, "unchanged");
    }
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_TRUE(savedFiles().empty());
}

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
    EXPECT_EQ(server.requests()[1].target, "/get?id=1&name=b.jpg");
    EXPECT_EQ(server.requests()[1].method, "GET");
}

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
    std::string none;
    ImageDownloader withoutFolder(none, sink);
    std::string path;
    EXPECT_FALSE(withoutFolder.download(url("/a.png"), path));
    EXPECT_EQ(server.connections(), 0);
}

} // namespace
