// Publishing from the bulletin editor on the development stack: the body
// with its pictures becomes one bulletin message to the group's bulletin
// room, the mask follows the picture uploads and shows the outcome; success
// closes the editor half a second later, failure leaves its content.
#include "client/conversation/BulletinEditorWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/AddAttachmentWnd.h"
#include "client/chat/ChatTextEdit.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/CBulletinMaskWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/im/FakeImServer.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace bulletin_editor_publish_test {

namespace {

using ovtest::ContactsFixture;

// Set up during static initialisation, ahead of the suite. The tests reach the development stack
// through it, to make an upload fail and to read what the IM server received.
ContactsFixture* const contacts = ContactsFixture::install();

// Round trips through the development stack under a loaded machine.
const int kNetworkWaitMs = 30000;

IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

// Every test gets an editor for the same bulletin room, while the server's record of messages runs
// on through the suite. Tests therefore compare counts taken before and after publishing, never
// absolute numbers.
class BulletinEditorPublishTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
        // Created here, after the sign-in, because the tests ask for it with instance(false) and
        // expect it to exist.
        SessionModel::instance(true);
    }
    void SetUp() override
    {
        // Drops answers and recorded boxes left by an earlier test before the new editor can ask
        // anything.
        MsgBoxAnswerer::instance().clear();
        editor = BulletinEditorWnd::showFor(ContactsFixture::bulletinRoom(), "星河科技有限公司");
    }
    void TearDown() override
    {
        // After a successful publish the editor has closed and deleted itself, and the QPointer is
        // null.
        if (editor)
            editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pictures chosen through the picture action.
    void insertPictures(int count, const QString& stem)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // With the stem "shot" and i = 1 the file is shot1.png in the fixture's home
            // directory.
            paths << QString::fromStdString(contacts->home()) + QString("/%1%2.png").arg(stem).arg(i);
            QImage image(80, 60, QImage::Format_RGB32);
            // The red part changes with i: 0, 60 and 120 for three pictures, so their contents
            // differ.
            image.fill(QColor(60 * i % 255, 160, 90));
            // A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_TRUE(image.save(paths.last()));
        }
        // Has to be set before the action is triggered, since the file dialog takes its answer
        // while the action runs.
        FileDialogAnswerer::instance().setNextAnswer(paths);
        for (QAction* action : editor->findChild<QToolBar*>("bulletinEditToolBar")->actions()) {
            // The action is picked by its tool tip, so changing that text in the editor means
            // changing it here too.
            if (action->toolTip() == "添加图片")
                action->trigger();
        }
        pictures = paths;
    }
    // Bulletin messages the IM server received for the room from index from on.
    static size_t bulletinsSent() { return messagesTo(ContactsFixture::bulletinRoom()).size(); }
    static std::vector<ovtest::XmlElement> messagesTo(const std::string& roomId)
    {
        std::vector<ovtest::XmlElement> out;
        for (const ovtest::XmlElement& message : contacts->stack().im().receivedNamed("message")) {
            // A prefix match: the address counts when it begins with the room id, whatever domain
            // or resource follows.
            if (message.attr("to").rfind(roomId, 0) == 0)
                out.push_back(message);
        }
        return out;
    }
    // Reads the current mask, so editor and mask must both exist. That is why the waits below test
    // !editor before they call it.
    QString maskText(const char* label) const { return editor->mask()->findChild<QLabel*>(label)->text(); }

    QPointer<BulletinEditorWnd> editor;
    QStringList pictures;
};

TEST_F(BulletinEditorPublishTest, aBulletinWithPicturesGoesOutUnderTheMaskAndTheEditorCloses)
{
    // The blanks around the title are there to be trimmed: the stored bulletin is expected to hold
    // 季度总结 without them.
    editor->titleEdit()->setText("  季度总结  ");
    editor->body()->setPlainText("请各部门周五前提交季度总结。");
    insertPictures(3, "shot");
    std::vector<int> progress;
    // Makes sure that the pictures really are in the body; otherwise the progress steps below
    // would mean nothing.
    ASSERT_EQ(3, editor->body()->toHtml().count("<img"));
    const size_t before = bulletinsSent();

    QTest::mouseClick(ovtest::childOf<QPushButton>(editor, "btnPublish"), Qt::LeftButton);
    CBulletinMaskWnd* mask = editor->mask();
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(QString("正在发布公告..."), maskText("statusLabel"));
    ovtest::saveScreenshot(editor->grab().toImage(), "BulletinEditorPublishing");
    // Connected before the wait below, so the values set during the uploads are caught. With the
    // mask as context object the connection ends when the mask goes.
    QObject::connect(mask->findChild<QProgressBar*>(), &QProgressBar::valueChanged, mask,
                     [&progress](int value) { progress.push_back(value); });
    // Kept now, because the editor will be gone when the stored bulletin is looked up.
    const std::string msgId = editor->sentMsgId();
    ASSERT_FALSE(msgId.empty());

    // Also ends when the editor vanishes, since maskText() would then go through a null pointer.
    // The ASSERT after it tells the two endings apart.
    ASSERT_TRUE(ovtest::waitUntil([&] { return !editor || maskText("resultLabel") == "公告发送成功"; },
                                  kNetworkWaitMs));
    ASSERT_TRUE(editor) << "closed before the outcome showed";
    // One step for each uploaded picture, as whole percentages: 100 / 3 = 33, 200 / 3 = 66, 300 /
    // 3 = 100.
    EXPECT_EQ((std::vector<int>{33, 66, 100}), progress);
    // Direct children only, so timers belonging to nested widgets such as the body are not found
    // instead.
    auto* closeTimer = editor->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(closeTimer);
    EXPECT_EQ(500, closeTimer->interval());
    EXPECT_TRUE(ovtest::waitUntil([&] { return ovtest::deleted(editor); }, kNetworkWaitMs));

    // Three pictures and a text still make a single message to the room.
    EXPECT_EQ(before + 1, bulletinsSent());
    Orvan::RoomMsg stored;
    ASSERT_TRUE(im()->GetRoomMsg(msgId, stored));
    EXPECT_EQ(8, stored.type);
    const Orvan::BulletinMsgDetail bulletin = im()->HtmlCode2BulletinMsgDetail(stored.text);
    EXPECT_EQ("季度总结", bulletin.title);
    EXPECT_EQ("星河科技有限公司", bulletin.groupname);
    EXPECT_NE(std::string::npos, bulletin.text.find("请各部门周五前提交季度总结。"));
    // After the upload each picture has an address in the stored bulletin.
    EXPECT_EQ(3u, bulletin.img_urls.size());
    EXPECT_NE(std::string::npos, bulletin.html.find("id=\"title_div\""));
    EXPECT_NE(std::string::npos, bulletin.html.find("张伟"));
    const SessionData* session = SessionModel::instance(false)->findSession(ContactsFixture::bulletinRoom());
    ASSERT_TRUE(session);
}

TEST_F(BulletinEditorPublishTest, aFailedPublishHidesTheMaskAndKeepsTheContent)
{
    editor->titleEdit()->setText("失败的公告");
    editor->body()->setPlainText("图片上传不了。");
    insertPictures(1, "refused");
    // Armed before the click. The bulletin has one picture, so the refused upload is that
    // picture's.
    contacts->stack().failNextUpload();
    const size_t before = bulletinsSent();

    QTest::mouseClick(ovtest::childOf<QPushButton>(editor, "btnPublish"), Qt::LeftButton);
    ASSERT_TRUE(editor->mask());
    ASSERT_TRUE(ovtest::waitUntil([&] { return !editor || maskText("resultLabel") == "公告发送失败"; },
                                  kNetworkWaitMs));
    ASSERT_TRUE(editor) << "closed as after a success";
    // The outcome is shown first and the mask is hidden afterwards, so this needs a wait of its
    // own.
    EXPECT_TRUE(ovtest::waitUntil([&] { return !editor->mask()->isVisible(); }, kNetworkWaitMs));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(QString("失败的公告"), editor->titleEdit()->text());
    EXPECT_TRUE(editor->body()->toPlainText().contains("图片上传不了。"));
    // The picture goes up before the message is sent; with the upload refused, nothing reaches the
    // room.
    EXPECT_EQ(before, bulletinsSent());

    // Published again, and refused again: one mask, the new one.
    contacts->stack().failNextUpload();
    QTest::mouseClick(ovtest::childOf<QPushButton>(editor, "btnPublish"), Qt::LeftButton);
    // The new mask starts with an empty result, so this wait ends on the second refusal and not on
    // the text of the first.
    ASSERT_TRUE(ovtest::waitUntil([&] { return !editor || maskText("resultLabel") == "公告发送失败"; },
                                  kNetworkWaitMs));
    ASSERT_TRUE(editor);
    // A replaced mask may still be waiting for its deferred delete and would be counted as a
    // child, so the deletes are carried out before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor->findChildren<CBulletinMaskWnd*>().size(), 1);
}

TEST_F(BulletinEditorPublishTest, anotherBulletinsResultLeavesTheMask)
{
    editor->titleEdit()->setText("等待结果");
    editor->body()->setPlainText("正文");
    // The picture has to upload first, so the bulletin's own result is still to come when the two
    // foreign ones are handed in.
    insertPictures(1, "wait");
    QTest::mouseClick(ovtest::childOf<QPushButton>(editor, "btnPublish"), Qt::LeftButton);
    ASSERT_TRUE(editor->mask());
    // First the right room with a wrong message id, then the right id with a wrong room. A result
    // counts only when both match, so neither failure may show on the mask.
    editor->slotEvent_msgSendResult(ContactsFixture::bulletinRoom(), "another-id", false, Orvan::REQUEST_ERR);
    editor->slotEvent_msgSendResult(ContactsFixture::bulletinRoom() + "x", editor->sentMsgId(), false,
                                    Orvan::REQUEST_ERR);
    EXPECT_EQ(QString("正在发布公告..."), maskText("statusLabel"));
    EXPECT_TRUE(maskText("resultLabel").isEmpty());
    // The real result must still be taken after the two that were ignored.
    EXPECT_TRUE(ovtest::waitUntil([&] { return !editor || maskText("resultLabel") == "公告发送成功"; },
                                  kNetworkWaitMs));
}

TEST_F(BulletinEditorPublishTest, finishedAttachmentsGoOutWithTheBulletin)
{
    const QString path = QString::fromStdString(contacts->home()) + "/季度报表.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("第一季度\n");
    // Closing writes the buffered text to disk before the editor reads the file for upload.
    file.close();
    FileDialogAnswerer::instance().setNextAnswer(QStringList{path});
    for (QAction* action : editor->findChild<QToolBar*>("bulletinEditToolBar")->actions()) {
        if (action->toolTip() == "增加附件")
            action->trigger();
    }
    AddAttachmentWnd* attachments = editor->attachments();
    ASSERT_TRUE(attachments);
    ASSERT_EQ(1, attachments->count());
    // The file server takes the upload.
    ASSERT_TRUE(ovtest::waitUntil([attachments] { return attachments->uploadedFileIds().size() == 1; },
                                  kNetworkWaitMs))
        << "the attachment did not upload";

    editor->titleEdit()->setText("报表");
    editor->body()->setPlainText("见附件。");
    QTest::mouseClick(ovtest::childOf<QPushButton>(editor, "btnPublish"), Qt::LeftButton);
    const std::string msgId = editor->sentMsgId();
    ASSERT_FALSE(msgId.empty());
    // Filled by GetRoomMsg() inside the wait, and read only once the call has reported success.
    Orvan::RoomMsg stored;
    ASSERT_TRUE(ovtest::waitUntil([&] { return im()->GetRoomMsg(msgId, stored); }, kNetworkWaitMs));
    const Orvan::BulletinMsgDetail bulletin = im()->HtmlCode2BulletinMsgDetail(stored.text);
    // Guards files[0] below. The name there is the bare file name, without the directory it was
    // chosen from.
    ASSERT_EQ(1u, bulletin.files.size());
    EXPECT_EQ("季度报表.txt", bulletin.files[0].file_name);
}

} // namespace

} // namespace bulletin_editor_publish_test
