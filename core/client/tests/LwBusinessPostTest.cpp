// Posting works and replies through the real client: images to the file
// server, the outbox, and the events the GUI waits for.
#include "core/client/tests/LwPostFixture.h"

#include "common/util/OHelperFile.h"
#include "core/litework/LiteWorkReplyUpImgEvent.h"
#include "core/litework/LiteWorkSendEvent.h"

namespace lw_business_post_test {
namespace {

using namespace clienttest;

namespace {

// Follows a post from TryPostLiteWork to the LITEWORK_SEND event that reports it ready. Pictures
// go to the file server one after another, each reported by a progress event; then the work is
// written to the outbox and a last event carries it with its new addresses and cache paths. A
// failed picture ends this before the outbox is touched. Other tests cover pictures for replies,
// which have an event of their own, and a stored work that is marked failed, listed and dropped.
// The uploads run in the background, so tests wait for a number of events before they look at
// results.
const char kUploadTarget[] = "/upload/upload.do?uid=10086&type=compress&thumb=thumb&serviceType=litework&version=3";

// The file server answers the n-th upload (from 1) with the URL of image n.
std::string imageUrl(int n)
{
    return "https://img.test/lw/2026/pic" + std::to_string(n) + ".png";
}

using LwBusinessPostTest = LwPostFixture;

} // namespace

// Two images and one attachment give three events: progress 1 of 2, progress 2 of 2, then the
// finished work. The attachment is copied but not uploaded here.
TEST_F(LwBusinessPostTest, workWithImagesIsUploadedCopiedAndStoredBeforeItIsPosted)
{
    int uploads = 0;
    files->setHandler([&uploads](const ovtest::RecordedRequest&) {
        return ovtest::HttpReply::make(200, imageUrl(++uploads));
    });
    login();
    LWCORE::LW_ARTICLE_DATA work;
    work.type = 1;
    work.myworkid = "6F1C0D2A";
    work.title = "Ship it";
    work.ctime = 1700000000123;
    // The ids in the body are the keys of the imgs pairs below, and the uploaded addresses come
    // back under the same ids.
    work.html = "<p><img id=\"i1\"/><img id=\"i2\"/></p>";
    work.imgs = {{"i1", localFile("one.png", "PNG-ONE")}, {"i2", localFile("two.png", "PNG-TWO")}};
    Orvan::FileInfo plan;
    plan.file_name = "plan.txt";
    plan.file_path = localFile("plan.txt", "the plan");
    plan.trans_id = "T-9";
    plan.file_size = 8;
    work.files = {plan};

    lw().TryPostLiteWork(work);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 3, 20000));

    const auto events = client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND);
    ASSERT_EQ(events.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events[i]->ErrorCode(), LwBusiness::kImageUploaded);
        EXPECT_EQ(events[i]->total, 2);
        EXPECT_EQ(events[i]->current, i + 1);
        // A progress event carries only the counts; its work is empty and must not be taken for
        // the posted one.
        EXPECT_TRUE(events[i]->work.myworkid.empty());
    }
    // The last event is the one to post from: its work has the addresses, cache copies and
    // attachment path filled in.
    LiteWorkSendEvent& ready = *events[2];
    EXPECT_EQ(ready.ErrorCode(), Orvan::OK);
    EXPECT_EQ(ready.total, 2);
    EXPECT_EQ(ready.work.myworkid, "6F1C0D2A");
    const std::vector<LWCORE::LW_IMAGE_ITEM> urls{{"i1", imageUrl(1)}, {"i2", imageUrl(2)}};
    EXPECT_EQ(ready.work.imgurls, urls);
    ASSERT_EQ(ready.work.imgcaches.size(), 2u);
    EXPECT_EQ(ready.work.imgcaches[0].first, "i1");
    // The local picture is copied to the path its new address maps to, so a later lookup by that
    // address finds it in the cache without a download.
    EXPECT_EQ(ready.work.imgcaches[0].second, lw().GetImgCacheFilePath(imageUrl(1)));
    EXPECT_EQ(ovtest::readFile(ready.work.imgcaches[0].second), "PNG-ONE");
    EXPECT_EQ(ovtest::readFile(ready.work.imgcaches[1].second), "PNG-TWO");
    const std::string attachmentCopy = client->DataModel()->GetCacheDir() + "/liteworkfile/plan.txt";
    ASSERT_EQ(ready.work.files.size(), 1u);
    EXPECT_EQ(ready.work.files[0].folder_path, attachmentCopy);
    EXPECT_EQ(ovtest::readFile(attachmentCopy), "the plan");

    // Each image went up once, as a file of its own, to the work-image address.
    const auto requests = files->requests();
    // Two and not three: the attachment made no request to the file server.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, kUploadTarget);
    EXPECT_NE(requests[0].body.find("filename=\"one.png\""), std::string::npos);
    EXPECT_NE(requests[0].body.find("PNG-ONE"), std::string::npos);
    EXPECT_NE(requests[1].body.find("PNG-TWO"), std::string::npos);

    // The outbox holds the work as being posted, with where its images and
    // attachment now are.
    EXPECT_EQ(outboxRows(), std::vector<std::string>{"6F1C0D2A|1|1|0||1700000000123"});
    const Json::Value text = outboxText("6F1C0D2A");
    EXPECT_EQ(text["imgs"][1]["url"].asString(), imageUrl(2));
    EXPECT_EQ(text["imgs"][1]["cachpath"].asString(), ready.work.imgcaches[1].second);
    EXPECT_EQ(text["files"][0]["cachpath"].asString(), attachmentCopy);
}

// Without images there is no progress event and no upload; the single event has total 0 and
// already carries the work.
TEST_F(LwBusinessPostTest, workWithoutImagesIsStoredAndReadyAtOnce)
{
    login();
    LWCORE::LW_ARTICLE_DATA work;
    work.type = 2;
    work.myworkid = "D1";
    work.ctime = 5;
    lw().TryPostLiteWork(work);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 1, 20000));
    const auto events = client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->ErrorCode(), Orvan::OK);
    EXPECT_EQ(events[0]->total, 0);
    EXPECT_EQ(events[0]->work.myworkid, "D1");
    EXPECT_EQ(outboxRows(), std::vector<std::string>{"D1|2|1|0||5"});
    EXPECT_TRUE(files->requests().empty());
}

struct FailedUpload {
    // Becomes the name of the test case, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    ovtest::HttpReply second; // the file server's answer to the second image
};

class LwFailedUploadTest : public LwPostFixture, public ::testing::WithParamInterface<FailedUpload> {};

// Three images with the second failing: the first is reported as uploaded, the second as failed,
// and the third is never sent, hence two requests.
TEST_P(LwFailedUploadTest, failedImageStopsTheWorkBeforeTheOutbox)
{
    int uploads = 0;
    files->setHandler([&uploads](const ovtest::RecordedRequest&) {
        // The count goes up before the comparison, so the first upload sees 1 and gets image 1,
        // and the second sees 2 and gets the failure under test.
        return ++uploads == 2 ? GetParam().second : ovtest::HttpReply::make(200, imageUrl(uploads));
    });
    login();
    LWCORE::LW_ARTICLE_DATA work;
    work.myworkid = "K1";
    work.imgs = {{"a", localFile("a.png", "A")}, {"b", localFile("b.png", "B")}, {"c", localFile("c.png", "C")}};
    lw().TryPostLiteWork(work);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 2, 20000));
    ASSERT_TRUE(ovtest::DrainPool()); // the task has ended: nothing follows the failure
    const auto events = client->events<LiteWorkSendEvent>(OrvanEvent::LITEWORK_SEND);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->ErrorCode(), LwBusiness::kImageUploaded);
    EXPECT_EQ(events[0]->current, 1);
    EXPECT_EQ(events[1]->ErrorCode(), LwBusiness::kUploadFailed);
    EXPECT_EQ(events[1]->total, 3);
    // The failure event keeps the total of 3 but names no position: current is 0 although one
    // image had gone up.
    EXPECT_EQ(events[1]->current, 0);
    EXPECT_TRUE(events[1]->work.myworkid.empty());
    // A work is stored only after all its images are up, so a failed one leaves no row.
    EXPECT_TRUE(outboxRows().empty());
    EXPECT_EQ(files->requests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LwFailedUploadTest,
    ::testing::Values(FailedUpload{"serverError", ovtest::HttpReply::make(500, "busy")},
                      FailedUpload{"emptyAnswer", ovtest::HttpReply::make(200, "")},
                      FailedUpload{"dropped", [] {
                                       // Status and address look like a success; only the broken
                                       // transfer makes this a failure.
                                       ovtest::HttpReply r = ovtest::HttpReply::make(200, "https://x.test/p.png");
                                       r.closeMidBody = true;
                                       return r;
                                   }()}),
    [](const ::testing::TestParamInfo<FailedUpload>& info) { return std::string(info.param.label); });

// Sends the same picture twice, answered once with an address and once with 503. Both events name
// the local path, which is how a receiver can match them to the request.
TEST_F(LwBusinessPostTest, replyImageReportsItsUrlAndCacheCopyOrTheFailure)
{
    int uploads = 0;
    files->setHandler([&uploads](const ovtest::RecordedRequest&) {
        return ++uploads == 1 ? ovtest::HttpReply::make(200, imageUrl(7)) : ovtest::HttpReply::make(503, "");
    });
    login();
    const std::string path = localFile("r.png", "REPLY-PNG");
    lw().UploadReplyImg(path);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_REPLY_UP_IMG, 1, 20000));
    // Sent only after the first event has come, so the handler's count gives each call its
    // intended answer.
    lw().UploadReplyImg(path);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_REPLY_UP_IMG, 2, 20000));

    const auto events = client->events<LiteWorkReplyUpImgEvent>(OrvanEvent::LITEWORK_REPLY_UP_IMG);
    EXPECT_EQ(events[0]->ErrorCode(), LwBusiness::kReplyImageUploaded);
    EXPECT_EQ(events[0]->localpath, path);
    EXPECT_EQ(events[0]->url, imageUrl(7));
    EXPECT_EQ(events[0]->cachepath, lw().GetImgCacheFilePath(imageUrl(7)));
    EXPECT_EQ(ovtest::readFile(events[0]->cachepath), "REPLY-PNG");
    EXPECT_EQ(events[1]->ErrorCode(), LwBusiness::kUploadFailed);
    EXPECT_EQ(events[1]->localpath, path);
    EXPECT_TRUE(events[1]->url.empty() && events[1]->cachepath.empty());
    EXPECT_EQ(files->requests()[0].target, kUploadTarget);
}

// A stored work goes from state 1 to -1 when marked failed, is then listed ahead of the others
// with its title intact, and disappears once DeleteSwapLiteWork removes its row.
TEST_F(LwBusinessPostTest, failedWorkIsListedFirstUntilTheUserDropsIt)
{
    login();
    LWCORE::LW_ARTICLE_DATA work;
    work.type = 0;
    work.myworkid = "A7";
    work.title = "Handbook";
    lw().TryPostLiteWork(work);
    ASSERT_TRUE(client->waitFor(OrvanEvent::LITEWORK_SEND, 1, 20000));
    lw().SetSwapWorkSendFaild("A7", 14002, "no right");
    // The code and text passed in are kept in the row. The last column is 0 because this work was
    // given no ctime.
    EXPECT_EQ(outboxRows(), std::vector<std::string>{"A7|0|-1|14002|no right|0"});

    std::vector<LWCORE::LW_ARTICLE_DATA> listed;
    lw().GetWorkList(0, 20, listed);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].myworkid, "A7");
    EXPECT_EQ(listed[0].sendstate, -1);
    EXPECT_EQ(listed[0].title, "Handbook");

    lw().DeleteSwapLiteWork("A7");
    EXPECT_TRUE(outboxRows().empty());
    // Emptied so that an entry of the first listing cannot be mistaken for one of the second.
    listed.clear();
    lw().GetWorkList(0, 20, listed);
    for (const LWCORE::LW_ARTICLE_DATA& w : listed)
        EXPECT_NE(w.myworkid, "A7");
}

} // namespace
} // namespace lw_business_post_test
