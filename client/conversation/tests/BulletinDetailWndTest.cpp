// The bulletin detail window on the development stack: bulletins published
// through the messaging manager read back in full (title, sender, time, body
// with its picture, attachments), one window per bulletin, the title by
// group or given text, the sender kept current, and Esc closing it.
#include "client/conversation/BulletinDetailWnd.h"

#include "client/app/BulletinWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/DownAttachmentWnd.h"
#include "client/chat/TextBrowser.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "common/util/OHelperTime.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace bulletin_detail_wnd_test {

namespace {

using ovtest::ContactsFixture;

// Runs during static initialisation, before main starts the tests, so the fixture stands by the
// time the suite's set-up signs the user in.
ContactsFixture* const contacts = ContactsFixture::install();

// Round trips through the development stack under a loaded machine.
const int kNetworkWaitMs = 30000;

// Asked for afresh at each use, so no pointer from before the sign-in is kept.
IMBusinessMngr* im()
{
    return QtOrvanClient::instance()->IMMngr();
}

// Each test publishes its own bulletin, opens it by message id and finds the window again through
// openedFor(). The signed-in user and the stored bulletins last for the whole suite, so a test
// should rely on its own ids and not on how many bulletins exist.
class BulletinDetailWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
    }
    void TearDown() override
    {
        // Closes whatever is still open, also when an ASSERT ended the test early, so the next
        // test doesn't meet old windows.
        for (BulletinDetailWnd* detail : ovtest::topLevels<BulletinDetailWnd>())
            detail->close();
        // Deferred deletes normally wait for an event loop. Sending them by type destroys the
        // closed windows here, before the next test begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A bulletin published by the signed-in user as the editor publishes one.
    static std::string publish(const std::string& title, const std::vector<Orvan::FileInfo>& files = {},
                               const std::string& picture = std::string())
    {
        Orvan::BulletinMsgDetail bulletin;
        bulletin.groupname = "星河科技有限公司";
        bulletin.title = title;
        bulletin.text = title + "：请各部门周五前提交总结。";
        bulletin.html = "<body><div id=\"title_div\"><h1 id=\"title\">" + title +
                        "</h1></div><p>请各部门周五前提交总结。</p>";
        // The img tag carries only an id, and the img_paths entry with the same id names the file,
        // so the two "pic1" must stay equal. Without a picture both are left out.
        if (!picture.empty()) {
            bulletin.html += "<p><img id=\"pic1\"/></p>";
            bulletin.img_paths.emplace_back("pic1", picture);
        }
        bulletin.html += "</body>";
        bulletin.files = files;
        const std::string msgId = im()->SendBulletinHtml(ContactsFixture::kRootGroup, bulletin).first;
        // A bulletin with pictures is stored once they are uploaded.
        Orvan::RoomMsg stored;
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a timeout the id is still returned and the test goes on.
        EXPECT_TRUE(ovtest::waitUntil([&] { return im()->GetRoomMsg(msgId, stored); }, kNetworkWaitMs))
            << title;
        return msgId;
    }
    // Null when no window is registered for the id or when the registered one is of another class,
    // so callers assert on the result before using it.
    static BulletinDetailWnd* openedFor(const std::string& msgId)
    {
        return qobject_cast<BulletinDetailWnd*>(findBulletinWnd(msgId));
    }
};

TEST_F(BulletinDetailWndTest, oneWindowPerBulletinTitledByTheGivenTextOrTheGroup)
{
    const std::string msgId = publish("年终总结");
    ASSERT_FALSE(msgId.empty());
    // Group 0 with a given text: the text itself goes between the brackets of the title.
    EXPECT_TRUE(openBulletinDetail(0, "年终总结", msgId));
    BulletinDetailWnd* wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(QString("公告【年终总结】"), wnd->windowTitle());

    // Opening the same id again must bring back the same window. The count is compared with the
    // one taken just before, and the second text, 别的标题, must not replace the title set at the
    // first opening.
    const size_t before = BulletinWndRegistry::instance(false)->count();
    EXPECT_TRUE(openBulletinDetail(0, "别的标题", msgId));
    EXPECT_EQ(wnd, openedFor(msgId));
    EXPECT_EQ(before, BulletinWndRegistry::instance(false)->count());
    EXPECT_EQ(QString("公告【年终总结】"), wnd->windowTitle());

    const std::string other = publish("放假通知");
    // With an empty text the title falls back to the name of the group passed in.
    openBulletinDetail(int(ContactsFixture::kRootGroup), QString(), other);
    ASSERT_TRUE(openedFor(other));
    EXPECT_EQ(QString("公告【星河科技有限公司】"), openedFor(other)->windowTitle());
}

TEST_F(BulletinDetailWndTest, aRenamedOrganisationRenamesTheWindowsItTitles)
{
    const std::string msgId = publish("改名通知");
    // Opened without a text of its own, so the title comes from the group and has to follow the
    // group's name.
    openBulletinDetail(int(ContactsFixture::kRootGroup), QString(), msgId);
    BulletinDetailWnd* wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);
    emit QtOrvanClient::instance()->orgChanged(Orvan::DATA_CHANGED, 777, "别的组织");
    emit QtOrvanClient::instance()->orgChanged(Orvan::DATA_CHANGED, ContactsFixture::kRootGroup, "星河集团");
    // Polled instead of compared at once, so the check holds whether the slot runs directly or
    // through the event loop.
    EXPECT_TRUE(ovtest::waitUntil([wnd] { return wnd->windowTitle() == "公告【星河集团】"; }))
        << wnd->windowTitle().toStdString();
}

TEST_F(BulletinDetailWndTest, showsTitleSenderTimeBodyAndPicture)
{
    const QString picture = QString::fromStdString(contacts->home()) + "/detail-picture.png";
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    const std::string msgId = publish("版本发布", {}, picture.toStdString());
    openBulletinDetail(0, "版本发布", msgId);
    BulletinDetailWnd* wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);

    EXPECT_EQ(QString("版本发布"), ovtest::childOf<QLineEdit>(wnd, "editBulletinTitle")->text());
    // publish() sends as the signed-in user, so the sender is kMe and the button shows that user's
    // name.
    EXPECT_EQ(ContactsFixture::kMe, wnd->senderId());
    EXPECT_EQ(QString("张伟"), ovtest::childOf<QPushButton>(wnd, "btnSenderName")->text());
    Orvan::RoomMsg msg;
    // The expected time is formatted from the stored message and not from the clock, so a slow
    // round trip can't shift it.
    ASSERT_TRUE(im()->GetRoomMsg(msgId, msg));
    EXPECT_EQ(QString::fromStdString(OHelper::FormatTimeMs(msg.time, false)),
              ovtest::childOf<QLabel>(wnd, "labelTime")->text());
    EXPECT_TRUE(wnd->view()->toPlainText().contains("请各部门周五前提交总结。"));
    // The picture stands at the local copy the core names for it.
    const Orvan::BulletinMsgDetail stored = im()->HtmlCode2BulletinMsgDetail(msg.text);
    // Guards the index 0 used below: one picture was published, so one pair of id and local path
    // must come back.
    ASSERT_EQ(1u, stored.img_paths.size());
    EXPECT_TRUE(wnd->view()->toHtml().contains(QString::fromStdString(stored.img_paths[0].second)))
        << wnd->view()->toHtml().toStdString();
    // A cursor left at the end of the inserted text could scroll a long body down; at 0 it reads
    // from the top.
    EXPECT_EQ(0, wnd->view()->textCursor().position());
    // No files were published, so the list isn't created at all, rather than being there and
    // empty.
    EXPECT_EQ(nullptr, wnd->attachmentList());
    ovtest::saveScreenshot(wnd->grab().toImage(), "BulletinDetailWnd");

    // A picture double-clicked in the body opens in the picture viewer.
    const QString local = QString::fromStdString(stored.img_paths[0].second);
    // The signal is emitted by hand in place of a real double click, which would need the
    // picture's place on screen.
    emit wnd->view()->viewImage(local);
    ASSERT_TRUE(Picview::picview()->window());
    EXPECT_TRUE(Picview::picview()->window()->isVisible());
    EXPECT_EQ(local, Picview::picview()->window()->path());
    // TearDown closes detail windows only, so the viewer has to be closed here.
    Picview::picview()->window()->close();
}

TEST_F(BulletinDetailWndTest, aLongTitleIsCutFortyPixelsShortOfTheWindow)
{
    // Sixty wide letters make the text longer than the title field can show. The two characters at
    // the end are the part that gets cut.
    const std::string title(std::string(60, 'W') + "标题");
    const std::string msgId = publish(title);
    openBulletinDetail(0, "长标题", msgId);
    BulletinDetailWnd* wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);
    auto* edit = ovtest::childOf<QLineEdit>(wnd, "editBulletinTitle");
    EXPECT_TRUE(edit->text().endsWith(QChar(0x2026))) << edit->text().toStdString();
    // Measured in the field's own font, with the ellipsis included. In a window 700 pixels wide,
    // for example, the shortened title may take up to 660.
    EXPECT_LE(QFontMetrics(edit->font()).horizontalAdvance(edit->text()), wnd->width() - 40);
}

TEST_F(BulletinDetailWndTest, attachedFilesGetTheDownloadList)
{
    Orvan::FileInfo file;
    file.file_name = "季度报表.xlsx";
    file.file_size = 20480;
    file.url = "http://127.0.0.1:1/files/report.xlsx";
    const std::string msgId = publish("附件公告", {file, file});
    openBulletinDetail(0, "附件公告", msgId);
    BulletinDetailWnd* wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);
    ASSERT_TRUE(wnd->attachmentList());
    // The same file record was published twice and still gives two cards, so equal names and
    // addresses are not merged.
    EXPECT_EQ(2u, wnd->attachmentList()->cards().size());
    // A fixed size is set before the height is read, so the expected 64 pixels don't depend on the
    // size the window opens with.
    wnd->resize(900, 700);
    EXPECT_EQ(64, wnd->attachmentList()->height());
}

TEST_F(BulletinDetailWndTest, theSenderButtonOpensTheChatAndFollowsRenames)
{
    // Declared before the click, so that the chat request is recorded here and can be compared
    // below.
    ovtest::ChatOpenerRecorder opened;
    const std::string msgId = publish("改名");
    openBulletinDetail(0, "改名", msgId);
    BulletinDetailWnd* wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);
    auto* sender = ovtest::childOf<QPushButton>(wnd, "btnSenderName");

    QTest::mouseClick(sender, Qt::LeftButton);
    // Compares the whole list, so a second request or another user's id would fail as well.
    EXPECT_EQ(std::vector<uint32_t>{ContactsFixture::kMe}, opened.singleChats);

    // The first signal concerns another user; the name waited for is the one sent for kMe, the
    // bulletin's sender.
    emit QtOrvanClient::instance()->userNameChanged(ContactsFixture::kLiNa, "别人");
    emit QtOrvanClient::instance()->userNameChanged(ContactsFixture::kMe, "张伟伟");
    EXPECT_TRUE(ovtest::waitUntil([sender] { return sender->text() == "张伟伟"; }));
    // The name can also arrive with a full user record. 张大伟 differs from the 张伟伟 already shown, so
    // the wait below can't pass on the earlier text.
    Orvan::UserInfo info;
    info.uid = ContactsFixture::kMe;
    info.name = "张大伟";
    emit QtOrvanClient::instance()->userInfoUpdate(info, 1);
    emit QtOrvanClient::instance()->userInfoUpdate(info, 0);
    EXPECT_TRUE(ovtest::waitUntil([sender] { return sender->text() == "张大伟"; }));
}

TEST_F(BulletinDetailWndTest, escapeClosesTheWindowAndItsEntry)
{
    const std::string msgId = publish("关闭");
    openBulletinDetail(0, "关闭", msgId);
    // The window deletes itself after closing. A QPointer turns null then, where a plain pointer
    // would dangle while the wait looks at it.
    QPointer<BulletinDetailWnd> wnd = openedFor(msgId);
    ASSERT_TRUE(wnd);
    QTest::keyClick(wnd, Qt::Key_Escape);
    EXPECT_TRUE(ovtest::waitUntil([&wnd] { return ovtest::deleted(wnd); }));
    // The entry must go with the window, or a later opening of this bulletin would find a window
    // that no longer exists.
    EXPECT_EQ(nullptr, findBulletinWnd(msgId));
}

} // namespace

} // namespace bulletin_detail_wnd_test
