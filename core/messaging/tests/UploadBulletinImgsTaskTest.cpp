/*
 * Checks how a bulletin with local images is sent: the images are uploaded to a loopback HTTP
 * server, their addresses are put into the stored HTML, and the bulletin goes out once or is
 * stored as failed. The fixture points the image upload address at its own server and writes the
 * picture files. The tests then wait for events or for the sent message before they look at the
 * database row.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMMsgRecords.h"
#include "core/messaging/ImagesUploadReportEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "testing/TestTime.h"
#include "testing/net/FakeHttpServer.h"

namespace msgtest {
namespace upload_bulletin_imgs_task_test {
namespace {

using ovtest::FakeHttpServer;
using ovtest::HttpReply;

class UploadBulletinImgsTaskTest : public MsgMngrFixture {
protected:
    void SetUp() override
    {
        MsgMngrFixture::SetUp();
        peers.imageUrl = server.url("/upload/image");
    }
    // The HTML body names no image; the pictures travel in img_paths as pairs of id and local
    // path. For count 2 these are img1 with a file holding "png1" and img2 with one holding
    // "png2".
    Orvan::BulletinMsgDetail detailWithImages(int count)
    {
        Orvan::BulletinMsgDetail detail;
        detail.groupname = "Sales";
        detail.title = "Notice";
        detail.html = "<html><body><p>x</p></body></html>";
        for (int i = 1; i <= count; ++i) {
            const std::string id = "img" + std::to_string(i);
            detail.img_paths.emplace_back(id, writeFile(id + ".png", "png" + std::to_string(i)));
        }
        return detail;
    }
    FakeHttpServer server;
};

TEST_F(UploadBulletinImgsTaskTest, failedSecondImageStoresFailedBulletinAndSendsNothing)
{
    int calls = 0;
    // Replies are numbered by request, so the addresses handed out are u1 and u3, while the second
    // request gets status 500.
    server.setHandler([&calls](const ovtest::RecordedRequest&) {
        ++calls;
        return calls == 2 ? HttpReply::make(500)
                          : HttpReply::make(200, "http://f/u" + std::to_string(calls) + ".png");
    });
    const auto result = mngr->SendBulletinHtml(9, detailWithImages(3));
    ASSERT_FALSE(result.first.empty());
    // A failed upload still counts as done: three images give three reports, with done running 1,
    // 2, 3.
    ASSERT_TRUE(mngr->waitForEvents(OrvanEvent::IMAGES_UPLOAD_REPORT, 3));
    ASSERT_TRUE(mngr->waitForEvents(OrvanEvent::MSG_SEND_RESULT, 1));
    auto progress = mngr->eventsOf<ImagesUploadReportEvent>(OrvanEvent::IMAGES_UPLOAD_REPORT);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(3, progress[i]->total);
        EXPECT_EQ(i + 1, progress[i]->done);
        EXPECT_EQ(result.first, progress[i]->msg_id);
        EXPECT_EQ(IMBusinessMngr::GetBulletinRoomId(9), progress[i]->room_id);
    }
    EXPECT_EQ(Orvan::REQUEST_ERR,
              mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT)[0]->ErrorCode());
    // The row is polled for, so the test does not depend on whether it is written before or after
    // the result event.
    ASSERT_TRUE(ovtest::eventually([&] { return db().IsMsgExist(result.first); }));
    const Orvan::RoomMsg msg = stored(result.first);
    EXPECT_EQ(-1, msg.read);
    EXPECT_EQ(8, msg.type);
    // Parsing the stored HTML back yields all three images in order. The failed one keeps its
    // place with an empty address, so index 2 is still the third picture.
    const Orvan::BulletinMsgDetail back = mngr->HtmlCode2BulletinMsgDetail(msg.text);
    ASSERT_EQ(3u, back.img_urls.size());
    EXPECT_EQ("http://f/u1.png", back.img_urls[0].second);
    EXPECT_EQ("", back.img_urls[1].second);
    EXPECT_EQ("http://f/u3.png", back.img_urls[2].second);
    EXPECT_EQ(0u, sentCount());
}

TEST_F(UploadBulletinImgsTaskTest, uploadedImagesAreStoredAndSentOnce)
{
    server.setDefaultReply(HttpReply::make(200, "http://f/ok.png"));
    const auto result = mngr->SendBulletinHtml(9, detailWithImages(2));
    ASSERT_TRUE(waitForSent(1));
    auto* html = lastSent<IMHtmlMsgData>();
    ASSERT_NE(nullptr, html);
    EXPECT_EQ(result.first, html->id);
    EXPECT_EQ("bulletin", html->type);
    EXPECT_EQ(9u, html->groupId);
    EXPECT_EQ("Sales", html->groupName);
    EXPECT_EQ("Notice", html->title);
    // The HTML sent is the same text that the row holds, and the row is still in the sending
    // state, -2.
    EXPECT_EQ(stored(result.first).text, html->file);
    EXPECT_EQ(-2, stored(result.first).read);
    EXPECT_EQ(static_cast<int64_t>(result.second), stored(result.first).time);
    EXPECT_EQ(2u, mngr->eventsOf<ImagesUploadReportEvent>(OrvanEvent::IMAGES_UPLOAD_REPORT).size());
}

TEST_F(UploadBulletinImgsTaskTest, resentBulletinUploadsNothingAgain)
{
    server.setDefaultReply(HttpReply::make(200, "http://f/ok.png"));
    const auto first = mngr->SendBulletinHtml(9, detailWithImages(2));
    ASSERT_TRUE(waitForSent(1));
    const size_t uploads = server.requests().size();
    // Drops the events of the first send, so the check for no upload reports covers the resend
    // alone. The sent messages keep counting, hence the wait for 2.
    mngr->clear();
    const auto again = mngr->ResendBulletinHtml(9, first.first);
    ASSERT_TRUE(waitForSent(2));
    // The resend takes a new message id and its row replaces the old one.
    EXPECT_NE(first.first, again.first);
    EXPECT_FALSE(db().IsMsgExist(first.first));
    EXPECT_EQ(uploads, server.requests().size());
    EXPECT_TRUE(mngr->eventsOf<ImagesUploadReportEvent>(OrvanEvent::IMAGES_UPLOAD_REPORT).empty());
}

} // namespace
} // namespace upload_bulletin_imgs_task_test
} // namespace msgtest
