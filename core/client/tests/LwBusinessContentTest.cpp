// The work-item manager's content conversions with a real client: images come
// from a loopback web server into the account's cache folder.
#include "core/client/LwBusiness.h"
#include "core/client/tests/ClientTestSupport.h"
#include "core/litework/LiteWorkFirstImgDownOkEvent.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/net/FakeHttpServer.h"

#include "common/util/OHelperFile.h"

#include <functional>

namespace lw_business_content_test {
namespace {

using namespace clienttest;

namespace {

// Drives a real client's LwBusiness against a loopback web server that stands in as its file
// server. Works and replies arrive with a JSON document in their html field; HandleLwData and
// DbReplyData2UiData unpack them in place, and the former also has a work's first image fetched
// into the account's cache folder and announced by an event. Other tests call DownBigImg directly
// to see which addresses and answers it refuses. No test logs in: SetUp only initialises the
// client, names the account and sets the file server.
class LwBusinessContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<RecordingClient>(TestPaths());
        ASSERT_TRUE(client->Init(1, 2, 3));
        client->SetAccount("13800000000");
        lw = client->LwMgr();
        ovtest::HttpReply image;
        image.body = "PNG bytes";
        web.setDefaultReply(image);
        // Work pictures are uploaded to, and fetched from, the file server.
        client->SetFileServer(web.url(""));
    }
    // Ends the client while the servers and folders still exist. lw was obtained from the client
    // and must not be used afterwards.
    void TearDown() override { client.reset(); }

    // Builds the text that a work carries in its html field: a JSON object whose own html member
    // is the real body. The empty indentation keeps it on one line.
    static std::string document(const std::string& version, const std::string& from, const std::string& html)
    {
        Json::Value root(Json::objectValue);
        root["version"] = version;
        root["from"] = from;
        root["summary"] = "a summary";
        root["html"] = html;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return Json::writeString(builder, root);
    }

    ovtest::FakeCmsServer cms;
    // Reads cms.url() while being constructed, so cms has to be declared above it.
    ClientFolders folders{cms.url()};
    ovtest::FakeHttpServer web;
    std::unique_ptr<RecordingClient> client;
    // Borrowed from client; set in SetUp once Init has succeeded.
    LwBusiness* lw = nullptr;
};

TEST_F(LwBusinessContentTest, listEntryGetsItsFirstImageFetchedOnceAndThenFromTheCache)
{
    const std::string url = web.url("/lw/img/a.png");
    LWCORE::LW_ARTICLE_DATA work;
    work.workid = 77;
    work.html = document("1.0.0", "pc", "<p>x</p><img src=\"" + url + "\">");
    std::vector<LWCORE::LW_ARTICLE_DATA> works{work};
    lw->HandleLwData(works);
    EXPECT_EQ(works[0].summary, "a summary");
    // The image is not in the cache yet, so the entry is handed back without one and the event
    // tells when it can be shown.
    EXPECT_TRUE(works[0].imgs.empty());

    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_FIRST_IMG_DOWN_OK, 1, 20000));
    auto* event = client->events<LiteWorkFirstImgDownOkEvent>(OrvanEvent::LITEWORK_FIRST_IMG_DOWN_OK)[0];
    EXPECT_EQ(event->workid, 77);
    // The cache name comes from the path of the address: /lw/img/a.png becomes lw_img_a.png.
    EXPECT_EQ(event->path, folders.accountFolder("13800000000") + "/cache/lw_img_a.png");
    EXPECT_EQ(ovtest::readFile(event->path), "PNG bytes");
    // The query plays no part in the cache name, so a thumbnail address leads to the same file.
    EXPECT_EQ(lw->GetImgCacheFilePath(url + "?thumbnail_size=100"), event->path);

    // HandleLwData changed the entry in place, so the second round starts again from the untouched
    // work.
    works = {work};
    lw->HandleLwData(works);
    ASSERT_EQ(works[0].imgs.size(), 1u);
    EXPECT_EQ(works[0].imgs[0].second, event->path);
    // Still the single request of the first round: the second was served from the cached file.
    EXPECT_EQ(web.requests().size(), 1u);
}

// For a foreign version only version and from are taken over; the summary already in the work
// stays and its image is not listed. Plain text keeps its html as it is.
TEST_F(LwBusinessContentTest, documentOfAnotherVersionOrNoDocumentIsNotConverted)
{
    LWCORE::LW_ARTICLE_DATA other;
    other.html = document("2.0.0", "Android", "<img src=\"" + web.url("/b.png") + "\">");
    other.summary = "kept";
    LWCORE::LW_ARTICLE_DATA text;
    text.html = "plain words";
    std::vector<LWCORE::LW_ARTICLE_DATA> works{other, text};
    lw->HandleLwData(works);
    EXPECT_EQ(works[0].version, "2.0.0");
    EXPECT_EQ(works[0].from, "Android");
    EXPECT_EQ(works[0].summary, "kept");
    EXPECT_TRUE(works[0].imgs.empty());
    EXPECT_EQ(works[1].html, "plain words");
    EXPECT_EQ(works[1].version, "1.0.0");
}

TEST_F(LwBusinessContentTest, replyConversionStopsAtTheFirstReplyThatIsNoDocument)
{
    Json::Value root(Json::objectValue);
    root["html"] = "<p>first</p>";
    root["from"] = "iOS";
    root["imgs"][0]["url"] = "http://h.example/1.png";
    root["ats"][0]["uid"] = 10002;
    root["ats"][0]["name"] = "Li";
    root["files"][0]["name"] = "plan.doc";
    root["files"][0]["size"] = 2048;
    root["files"][0]["fid"] = "F1";
    root["files"][0]["hash"] = "md5";
    // A text where a number belongs must give 0 and not cost the whole file entry.
    root["files"][0]["expires"] = "bad";
    std::vector<LWCORE::LW_REPLY_DATA> replies(3);
    replies[0].html = root.toStyledString();
    replies[1].html = "not a document";
    replies[2].html = root.toStyledString();
    lw->DbReplyData2UiData(replies);

    EXPECT_EQ(replies[0].html, "<p>first</p>");
    EXPECT_EQ(replies[0].from, "iOS");
    EXPECT_EQ(replies[0].imgs, std::vector<std::string>{"http://h.example/1.png"});
    EXPECT_EQ(replies[0].ats.at(10002), "Li");
    ASSERT_EQ(replies[0].files.size(), 1u);
    EXPECT_EQ(replies[0].files[0].file_name, "plan.doc");
    EXPECT_EQ(replies[0].files[0].file_size, 2048);
    EXPECT_EQ(replies[0].files[0].trans_id, "F1");
    EXPECT_EQ(replies[0].files[0].server_expires, 0);
    EXPECT_EQ(replies[1].html, "not a document");
    // A valid document, yet left packed, because the conversion ended at the reply before it.
    EXPECT_EQ(replies[2].html, root.toStyledString());
    EXPECT_TRUE(replies[2].files.empty());
}

// An author names the pictures of a body, and every reader fetches them:
// only the file server's own, with its caps.
struct ForeignImageCase {
    const char* name;
    // A function rather than a string, since the ports are known only once the test's servers
    // exist. The first argument is the client's own file server.
    std::function<std::string(const ovtest::FakeHttpServer& web, const ovtest::FakeHttpServer& other)> url;
};

class LwForeignImageTest : public LwBusinessContentTest,
                           public ::testing::WithParamInterface<ForeignImageCase> {};

TEST_P(LwForeignImageTest, isNotFetched)
{
    ovtest::FakeHttpServer other;
    const std::string path = client->GetUserPath() + "/x.png";
    // A refusal has to show in the return value, on disk and at the other server alike.
    EXPECT_FALSE(lw->DownBigImg(GetParam().url(web, other), path));
    EXPECT_FALSE(OHelper::IsFileExist(path));
    EXPECT_TRUE(other.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LwForeignImageTest,
    ::testing::Values(ForeignImageCase{"otherServer", [](auto&, auto& other) { return other.url("/a.png"); }},
                      ForeignImageCase{"otherHostName",
                                       [](auto& web, auto&) {
                                           // Leads to the file server's own port, but the host is
                                           // spelled differently, and that is enough to be
                                           // refused.
                                           return "http://localhost:" + std::to_string(web.port()) + "/a.png";
                                       }},
                      ForeignImageCase{"otherScheme",
                                       [](auto& web, auto&) {
                                           // Same host and port as the file server; only the
                                           // scheme differs.
                                           return "https://127.0.0.1:" + std::to_string(web.port()) +
                                                  "/a.png";
                                       }},
                      ForeignImageCase{"fileUrl",
                                       [](auto&, auto&) { return std::string("file:///etc/hostname.png"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LwBusinessContentTest, theFileServerMayNotSendTheClientElsewhereNorTooMuch)
{
    ovtest::FakeHttpServer other;
    other.setDefaultReply(ovtest::HttpReply::make(200, "PNG bytes"));
    ovtest::HttpReply away = ovtest::HttpReply::make(302);
    away.headers = {{"Location", other.url("/a.png")}};
    // Queued replies are used up in order: the redirect answers /moved.png, the oversized body
    // /huge.png, and /a.png gets the default image again.
    web.enqueue(away);
    // 20 << 20 is 20971520 bytes, so this body is one byte more than 20 MiB.
    ovtest::HttpReply huge = ovtest::HttpReply::make(200, std::string((20 << 20) + 1, 'x'));
    web.enqueue(huge);
    const std::string path = client->GetUserPath() + "/x.png";
    EXPECT_FALSE(lw->DownBigImg(web.url("/moved.png"), path));
    EXPECT_FALSE(lw->DownBigImg(web.url("/huge.png"), path));
    EXPECT_FALSE(OHelper::IsFileExist(path));
    EXPECT_TRUE(other.requests().empty());
    // The same path works with an ordinary answer, so the two failures above came from the replies
    // and not from the target file.
    EXPECT_TRUE(lw->DownBigImg(web.url("/a.png"), path));
    EXPECT_EQ(ovtest::readFile(path), "PNG bytes");
}

TEST_F(LwBusinessContentTest, imageAddressesThatNameNoFileFetchNothing)
{
    EXPECT_FALSE(lw->DownBigImg("http://localhost:" + std::to_string(web.port()) + "/img",
                                client->GetUserPath() + "/x"));
    // A last segment of ".." would point out of the cache folder, so there is no cache path for
    // it.
    EXPECT_EQ(lw->GetImgCacheFilePath("http://h.example/.."), "");
    EXPECT_FALSE(lw->DownBigImg(web.url("/a.png"), ""));
    // Each call was turned down before anything was sent, even the one whose address was good but
    // whose target path was empty.
    EXPECT_TRUE(web.requests().empty());
}

} // namespace

} // namespace
} // namespace lw_business_content_test
