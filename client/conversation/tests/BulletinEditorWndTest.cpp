// The bulletin editor on the development stack: one per room with cascaded
// placement, the tool bar's formats and lists, the checks before publishing,
// attachments chosen or dropped, pictures and the screenshot action.
#include "client/conversation/BulletinEditorWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AddAttachmentWnd.h"
#include "client/chat/ChatTextEdit.h"
#include "client/conversation/BulletinEditorRegistry.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/PickerTestKit.h"
#include "core/messaging/IMBusinessMngr.h"
#include "richcore/rich/RichCore.h"
#include "testing/devserver/DevServer.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/TopLevels.h"
#include "testing/im/FakeImServer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>

namespace bulletin_editor_wnd_test {

namespace {

using ovtest::askedBoxes;
using ovtest::ContactsFixture;

// Installed before main runs, ahead of the suite's sign-in. The tests use its home directory for
// picture files and its stack to see what the IM server received.
ContactsFixture* const contacts = ContactsFixture::install();

// Round trips through the development stack under a loaded machine.
const int kNetworkWaitMs = 30000;

// The name the editor is opened with; the window title is "公告-" followed by it.
const char kRoomName[] = "星河科技有限公司";

// Each test starts with one fresh editor for the organisation's bulletin room. Most checks work by
// presetting the answer to a message box or file dialog, acting on the editor, and then comparing
// the boxes that were asked.
class BulletinEditorWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        ovtest::prepareSignedInUser();
    }
    void SetUp() override
    {
        MsgBoxAnswerer::instance().clear();
        editor = BulletinEditorWnd::showFor(ContactsFixture::bulletinRoom(), kRoomName);
    }
    void TearDown() override
    {
        // Closes every editor and not just the fixture's own, because some tests open more for
        // other rooms. One left over would spoil the registry counts, which are compared with
        // exact numbers.
        for (QWidget* wnd : QApplication::topLevelWidgets()) {
            if (qobject_cast<BulletinEditorWnd*>(wnd))
                wnd->close();
        }
        // Closing leaves the deletion to a posted event; it is delivered here so that the editors
        // are gone before the next SetUp.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MsgBoxAnswerer::instance().clear();
    }

    // Picture files of the test in HOME.
    static QStringList pictures(int count, const QString& stem = "pic")
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path =
                QString::fromStdString(contacts->home()) + QString("/%1%2.png").arg(stem).arg(i);
            // Widths run 40, 41, 42 and so on, and the colour changes with i, so the files differ
            // from each other. The stem keeps one test's files apart from another's.
            QImage image(40 + i, 30, QImage::Format_RGB32);
            image.fill(QColor(40 * i % 255, 120, 200));
            image.save(path);
            paths << path;
        }
        return paths;
    }
    // The object name belongs to the tool button and not to the action, so the search goes through
    // the widget that the tool bar made for each action.
    QAction* action(const char* buttonName) const
    {
        auto* toolBar = editor->findChild<QToolBar*>("bulletinEditToolBar");
        for (QAction* a : toolBar->actions()) {
            QWidget* button = toolBar->widgetForAction(a);
            if (button && button->objectName() == buttonName)
                return a;
        }
        // ADD_FAILURE records the failure without returning, which a function with a return value
        // needs; FAIL() would not compile here.
        ADD_FAILURE() << "no action " << buttonName;
        return nullptr;
    }
    // For the format and list actions, which the tests tell apart by tool tip.
    QAction* actionWithTip(const QString& tip) const
    {
        for (QAction* a : editor->findChild<QToolBar*>("bulletinEditToolBar")->actions()) {
            if (a->toolTip() == tip)
                return a;
        }
        ADD_FAILURE() << "no action " << tip.toStdString();
        return nullptr;
    }
    void drop(const QStringList& paths)
    {
        // The drag events keep only a pointer to this data, so it has to outlive both sendEvent()
        // calls.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint at = editor->body()->rect().center();
        // A drop follows only on an accepted enter, so the enter event is sent and checked first,
        // as in a real drag. sendEvent() delivers at once, so callers can look at the result as
        // soon as drop() returns.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->body(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->body(), &dropped);
    }
    // Each inline picture is one img tag in the HTML that Qt writes for the document.
    int imagesInBody() const { return editor->body()->toHtml().count("<img"); }
    void publish() { QTest::mouseClick(ovtest::childOf<QPushButton>(editor, "btnPublish"), Qt::LeftButton); }

    // Turns null by itself when the editor is deleted, for example after a bulletin has been
    // published.
    QPointer<BulletinEditorWnd> editor;
};

TEST_F(BulletinEditorWndTest, oneEditorPerRoomKeepsItsContent)
{
    EXPECT_EQ(QString("公告-星河科技有限公司"), editor->windowTitle());
    EXPECT_TRUE(editor->isVisible());
    editor->titleEdit()->setText("草稿");
    // A second request for the room returns the existing window, and the draft typed into it
    // stays.
    EXPECT_EQ(editor.data(), BulletinEditorWnd::showFor(ContactsFixture::bulletinRoom(), kRoomName));
    EXPECT_EQ(QString("草稿"), editor->titleEdit()->text());
    EXPECT_EQ(1u, BulletinEditorRegistry::instance(false)->count());
    // The organisation view's requests go through the openers to the same registry.
    ConversationOpeners openers;
    // The previous openers are kept and put back below, before the local object goes out of scope;
    // otherwise the global pointer would be left dangling.
    IChatOpeners* previous = setChatOpeners(&openers);
    // This room already has its editor, so only the request for group 999 adds one: 1 + 1 = 2.
    showBulletinEditorWnd(ContactsFixture::bulletinRoom(), kRoomName);
    const std::string otherRoom = IMBusinessMngr::GetBulletinRoomId(999);
    showBulletinEditorWnd(otherRoom, "其他组织");
    setChatOpeners(previous);
    EXPECT_EQ(2u, BulletinEditorRegistry::instance(false)->count());
    EXPECT_EQ(QString("草稿"), editor->titleEdit()->text());
    QWidget* other = BulletinEditorRegistry::instance(false)->find(otherRoom);
    ASSERT_TRUE(other);
    EXPECT_EQ(QString("公告-其他组织"), other->windowTitle());
    ovtest::saveScreenshot(editor->grab().toImage(), "BulletinEditorWnd");
}

// The cascade itself is the registry's (its own tests step small windows
// across the screen); an editor is taller than the offscreen screen, so the
// next one starts again at the top left.
TEST_F(BulletinEditorWndTest, aSecondEditorGoesThroughTheRegistrysCascade)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Checks the premise that a window 35 pixels lower would leave the screen. On a screen whose
    // bottom is 599, an editor ending at 565 meets it (600 > 599), while one ending at 564 would
    // not.
    ASSERT_GT(editor->geometry().bottom() + 35, screen.bottom());
    BulletinEditorWnd* second = BulletinEditorWnd::showFor(IMBusinessMngr::GetBulletinRoomId(4242), "另一家");
    EXPECT_NE(editor.data(), second);
    // The cascade's starting point, since the step down from the first editor doesn't fit.
    EXPECT_EQ(QPoint(20, 35), second->pos());
    EXPECT_EQ(QString("公告-另一家"), second->windowTitle());
    EXPECT_EQ(2u, BulletinEditorRegistry::instance(false)->count());
}

TEST_F(BulletinEditorWndTest, theTitleTakes140Characters)
{
    editor->titleEdit()->setFocus();
    // Typed key by key, as a user would enter it; the last 10 of the 150 characters are not taken.
    QTest::keyClicks(editor->titleEdit(), QString(150, QChar('x')));
    EXPECT_EQ(140, editor->titleEdit()->text().size());
}

// One row of the table below: the state of the editor and the sign-in, and the box that publishing
// should raise.
struct CheckCase {
    const char* name;
    const char* title;
    int bodyLength;
    bool online;
    const char* refusal; // empty: accepted
};

// Derives from the fixture, so each row gets an editor of its own and the same cleaning up.
class BulletinEditorCheckTest : public BulletinEditorWndTest,
                                public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BulletinEditorCheckTest, refusesOrPublishes)
{
    const CheckCase& c = GetParam();
    // The user object is shared by the whole suite. The flag is set back right after publish(),
    // before a check can leave the test, or later tests would run offline.
    User::instance(false)->loggedIn = c.online;
    editor->titleEdit()->setText(QString::fromUtf8(c.title));
    // The limit counts characters and not bytes: this one takes three bytes in UTF-8, so 1999 of
    // them are 5997 bytes and are still accepted.
    editor->body()->setPlainText(QString(c.bodyLength, QChar(0x5b57)));
    const size_t sentBefore = contacts->stack().im().receivedNamed("message").size();
    // Set before publish(), because the box opens and is answered inside the click.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    publish();
    User::instance(false)->loggedIn = true;
    if (*c.refusal) {
        // A recorded box reads as caption, bar, text. Comparing the whole list also rules out a
        // second box.
        EXPECT_EQ(QStringList{QString("提示|") + QString::fromUtf8(c.refusal)}, askedBoxes());
        EXPECT_EQ(nullptr, editor->mask());
        EXPECT_TRUE(editor->sentMsgId().empty());
        return;
    }
    EXPECT_TRUE(askedBoxes().isEmpty()) << askedBoxes().join(",").toStdString();
    EXPECT_FALSE(editor->sentMsgId().empty());
    // The click only starts the sending, so the message is awaited at the server.
    EXPECT_TRUE(ovtest::waitUntil(
        [&] { return contacts->stack().im().receivedNamed("message").size() > sentBefore; }, kNetworkWaitMs));
}

// In each refused row only one thing is wrong, so its message can't come from another check. The
// last two rows mark the limit from both sides: 2000 characters are refused and 1999 go out. The
// row names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BulletinEditorWndTest, BulletinEditorCheckTest,
                         ::testing::Values(CheckCase{"offline", "通知", 10, false,
                                                     "您已经处于离线状态，无法发送消息，请上线后重新尝试。"},
                                           CheckCase{"titleOfSpaces", "   ", 10, true, "标题不能为空!"},
                                           CheckCase{"body2000", "通知", 2000, true,
                                                     "发送内容超过2000字，请编辑调整。"},
                                           CheckCase{"body1999", "通知", 1999, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BulletinEditorWndTest, tenChosenOrDroppedFilesAddNone)
{
    FileDialogAnswerer::instance().setNextAnswer(pictures(10, "ten"));
    MsgBoxAnswerer::instance().setNextAnswer(1);
    action("bulletinEditAttachmentAct")->trigger();
    // Nine is the limit, and ten at once are refused as a whole: the first nine are not taken, and
    // no attachment strip is created.
    EXPECT_EQ(QStringList{"提示|最多可添加9个附件"}, askedBoxes());
    EXPECT_EQ(nullptr, editor->attachments());

    // Empties the record of boxes, so the drop is judged by its own box and not by the one before.
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    drop(pictures(10, "drop"));
    EXPECT_EQ(QStringList{"提示|最多可添加9个附件"}, askedBoxes());
    EXPECT_EQ(nullptr, editor->attachments());
}

TEST_F(BulletinEditorWndTest, aDroppedPictureBecomesAnAttachmentThatPublishingWaitsFor)
{
    drop(pictures(1, "dropped"));
    ASSERT_TRUE(editor->attachments());
    EXPECT_TRUE(editor->attachments()->isVisible());
    EXPECT_EQ(1, editor->attachments()->count());
    // A dropped picture goes to the attachments; only the picture action puts one into the body.
    EXPECT_EQ(0, imagesInBody());
    // Title and body are filled in so that the unfinished upload is the one reason left to refuse.
    editor->titleEdit()->setText("带附件");
    editor->body()->setPlainText("正文");
    // Its upload has only started: no report came in yet.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    publish();
    EXPECT_EQ(QStringList{"提示|正在上传附件，请稍后再试!"}, askedBoxes());
    EXPECT_TRUE(editor->sentMsgId().empty());
    // The upload ends on the file server before the test does.
    AddAttachmentWnd* attachments = editor->attachments();
    // Either outcome will do, success or failure; what matters is that no upload is still running
    // when the editor is closed.
    EXPECT_TRUE(ovtest::waitUntil(
        [attachments] { return attachments->hasFailed() || !attachments->uploadedFileIds().empty(); },
        kNetworkWaitMs));
    ovtest::saveScreenshot(editor->grab().toImage(), "BulletinEditorWndAttachment");
}

TEST_F(BulletinEditorWndTest, aFailedAttachmentMustGoFirst)
{
    // Offline, the strip takes the file as failed at once.
    User::instance(false)->loggedIn = false;
    drop(pictures(1, "failed"));
    // Back online before publishing, or the refusal would be the one for being offline and not the
    // one for the failed attachment.
    User::instance(false)->loggedIn = true;
    ASSERT_TRUE(editor->attachments());
    EXPECT_TRUE(editor->attachments()->hasFailed());
    editor->titleEdit()->setText("带附件");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    publish();
    EXPECT_EQ(QStringList{"提示|请删除或重新上传添加失败的附件。"}, askedBoxes());
    EXPECT_TRUE(editor->sentMsgId().empty());
}

TEST_F(BulletinEditorWndTest, chosenPicturesGoIntoTheBodyAtFullSize)
{
    FileDialogAnswerer::instance().setNextAnswer(pictures(2, "inline"));
    action("bulletinEditPictureAct")->trigger();
    EXPECT_EQ(2, imagesInBody());
    // With scaling off, the pictures keep their own size in the body.
    EXPECT_FALSE(editor->body()->scaleImages);
}

TEST_F(BulletinEditorWndTest, listsToggleByStyle)
{
    editor->body()->setPlainText("第一项");
    QAction* bullets = actionWithTip("项目符号");
    QAction* numbers = actionWithTip("项目编号");
    // Qt's list styles are negative numbers and the undefined style is 0, so 1 can stand for "no
    // list" without being mistaken for a style.
    auto style = [this] {
        const QTextList* list = editor->body()->textCursor().currentList();
        return list ? int(list->format().style()) : 1;
    };
    bullets->trigger();
    EXPECT_EQ(int(QTextListFormat::ListSquare), style());
    // Switching off keeps the list and only sets its style to undefined, so a list must still be
    // found under the cursor.
    bullets->trigger();
    ASSERT_TRUE(editor->body()->textCursor().currentList());
    EXPECT_EQ(int(QTextListFormat::ListStyleUndefined), style());
    bullets->trigger();
    // Numbers are switched on while the bullets are active: the style changes directly from square
    // to decimal.
    numbers->trigger();
    EXPECT_EQ(int(QTextListFormat::ListDecimal), style());
    numbers->trigger();
    EXPECT_EQ(int(QTextListFormat::ListStyleUndefined), style());
}

TEST_F(BulletinEditorWndTest, formatsApplyToTheSelectionAndFollowTheCursor)
{
    editor->body()->setPlainText("加粗文字");
    editor->body()->selectAll();
    QAction* bold = actionWithTip("加粗");
    // setChecked() doesn't emit triggered(), so the signal is sent by hand with the matching
    // state.
    bold->setChecked(true);
    emit bold->triggered(true);
    // textCursor() returns a copy. Moving it leaves the editor's selection alone, so the sizes set
    // below still apply to the whole text.
    QTextCursor at = editor->body()->textCursor();
    at.setPosition(2);
    EXPECT_EQ(QFont::Bold, at.charFormat().fontWeight());
    // Text that is not a number comes first; the size read afterwards has to be the 18 that
    // follows it.
    editor->textSize("abc");
    editor->textSize("18");
    at = editor->body()->textCursor();
    at.setPosition(2);
    EXPECT_EQ(18, at.charFormat().fontPointSize());

    // Plain text is added through a cursor of its own and the editor's cursor is then moved behind
    // it. The bold action must follow the format found there and lose its check mark.
    QTextCursor plain(editor->body()->document());
    plain.movePosition(QTextCursor::End);
    plain.insertText("普通", QTextCharFormat());
    editor->body()->setTextCursor(plain);
    EXPECT_FALSE(bold->isChecked());
}

TEST_F(BulletinEditorWndTest, theScreenshotActionStartsTheCaptureAndKeepsTheSelection)
{
    User* user = User::instance(false);
    // A setting on the shared user, switched back at the end of the test.
    user->config.hideOnScrnShot = true;
    editor->body()->setPlainText("保留这段文字");
    editor->body()->selectAll();
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    // Another window's capture first: it leaves the editor as it is.
    QWidget other;
    // The editor hides only for a capture that it started itself, even though the setting is on.
    hotKey->startScreenShotFor(&other);
    EXPECT_TRUE(editor->isVisible());
    if (ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd())
        capture->cancel();

    action("bulletinEditCutAct")->trigger();
    EXPECT_EQ(editor.data(), hotKey->originWindow());
    // The whole text is selected at this point, so anything inserted when the capture starts would
    // have replaced it.
    EXPECT_EQ(QString("保留这段文字"), editor->body()->toPlainText());
    EXPECT_TRUE(editor->isHidden());
    if (ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd())
        capture->cancel();
    // Cancelling the capture brings the hidden editor back.
    EXPECT_TRUE(editor->isVisible());

    // A capture of this editor that ends with a picture on the clipboard.
    QImage shot(64, 48, QImage::Format_RGB32);
    shot.fill(Qt::magenta);
    // The picture has to be on the clipboard before the signal is emitted, since that is where the
    // editor takes it from.
    QApplication::clipboard()->setImage(shot);
    emit hotKey->screenShotCompleted();
    EXPECT_EQ(1, imagesInBody());
    user->config.hideOnScrnShot = false;
}

TEST_F(BulletinEditorWndTest, aPickedEmoticonGoesIntoTheBody)
{
    const EMOSTRUCT* first = RichCore::EChStructFromIndex(0);
    ASSERT_TRUE(first) << "no emoticon table";
    action("bulletinEditEmotionAct")->trigger();
    // Held by a QPointer because the picker may be deleted once an emoticon is picked; the wait
    // below accepts both a deleted and a hidden one.
    QPointer<ChatEmoticonWnd> picker = ovtest::shownTopLevel<ChatEmoticonWnd>();
    ASSERT_TRUE(picker);
    QWidget* anchor = editor->findChild<QToolBar*>("bulletinEditToolBar")
                          ->widgetForAction(action("bulletinEditEmotionAct"));
    // The picker opens directly below its button: with the button's top at 100 on the screen and a
    // height of 24, its y is 124.
    EXPECT_EQ(anchor->mapToGlobal(QPoint(0, 0)).y() + anchor->height(), picker->y());

    emit picker->emoSelected(first->id);
    EXPECT_TRUE(ovtest::waitUntil([&picker] { return ovtest::deleted(picker) || !picker->isVisible(); }));
    // The emoticon goes in as a picture, so its file path from the emoticon table shows up in the
    // HTML.
    EXPECT_TRUE(
        editor->body()->toHtml().contains(QString::fromStdString(RichCore::EChPathFromId(first->id))));
}

TEST_F(BulletinEditorWndTest, aRenamedOrganisationRenamesItsEditorOnly)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Another group's change, then an added notice for this group, then its change: the last one
    // carries the name the title is waited for.
    emit client->orgChanged(Orvan::DATA_CHANGED, 777, "别的组织");
    emit client->orgChanged(Orvan::DATA_ADDED, ContactsFixture::kRootGroup, "新增");
    emit client->orgChanged(Orvan::DATA_CHANGED, ContactsFixture::kRootGroup, "星河科技集团");
    EXPECT_TRUE(ovtest::waitUntil([this] { return editor->windowTitle() == "公告-星河科技集团"; }))
        << editor->windowTitle().toStdString();
}

} // namespace

} // namespace bulletin_editor_wnd_test
