// The sending roads of the conversation window base through a test kind:
// file and folder refusals by size, emptiness, room and peer presence; the
// root folder; the Enter key choice; quick phrases; closing while a direct
// transfer runs; the title line; the reload after a login.
#include "client/conversation/tests/TestChatWnd.h"

#include "client/app/BulletinWndRegistry.h"
#include "client/app/GlobalHotKey.h"
#include "client/app/User.h"
#include "client/conversation/ChatInformBar.h"
#include "client/conversation/GrpReadStatWnd.h"
#include "client/framework/ChatEmoticonWnd.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/FaceGridView.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/ScreenCaptureWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/MsgMgrWnd.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TopLevels.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace base_chat_wnd_send_test {

namespace {

// Initialised before main, so the client is installed before the first suite asks it to sign in.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60302;
// 64 bits wide because 2048 * kMiB is 2147483648, one more than a 32-bit int holds.
const qint64 kMiB = 1024 * 1024;

// The account, the User and the seeded rooms are shared by all tests of the suite; only the folder
// is new for each. What a test changes in the User or its settings stays for the next one, so
// tests put back what others depend on, and tests that count messages add a room of their own.
class BaseChatWndSendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        // A failed ASSERT leaves only this function, so seed then keeps its initial value.
        ASSERT_TRUE(account.signIn(*session, "13600006302", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes ownership of the User, which is deleted at the closing brace, after signOut() has
        // run.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void SetUp() override
    {
        // Both answerers are shared by the process: an answer left over, or a box recorded by an
        // earlier test, would upset the counts of asked() below.
        FileDialogAnswerer::instance().clear();
        MsgBoxAnswerer::instance().clear();
    }

    // A file of that size (sparse) in the test's folder.
    QString makeFile(const QString& name, qint64 size)
    {
        const QString path = QString::fromStdString(dir.file(name.toStdString()));
        QFile file(path);
        // EXPECT and not ASSERT, since ASSERT needs a function returning void; the path is
        // returned even after a failure.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }
    static QString tipOf(TestChatWnd& wnd)
    {
        // No tip bar and a bar without text both give an empty string, so a case without a tip
        // need not know which it is.
        return wnd.tipBarWidget() ? wnd.tipBarWidget()->shownText() : QString();
    }
    // The single chat's file menu after a click on the file button.
    static QAction* fileMenuAction(TestChatWnd& wnd, const QString& text)
    {
        // The click opens the menu, and only a visible one is searched, as the window may own
        // others. A match is by exact text; the menu is hidden and the action, still owned by it,
        // is left for the caller to trigger. Without a match the result is null and the menu stays
        // open.
        ovtest::clickOn(wnd.findChild<QPushButton*>("btnSendFile"));
        const QList<Menu*> menus = wnd.findChildren<Menu*>();
        for (Menu* menu : menus) {
            if (!menu->isVisible())
                continue;
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    menu->hide();
                    return action;
                }
            }
        }
        return nullptr;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ovtest::TempDir dir;
};

ovtest::ChatAccount BaseChatWndSendTest::account;
ovtest::ChatAccount::Seed BaseChatWndSendTest::seed;

// One dropped path and what must come of it. An empty tip means accepted or silently ignored; an
// empty sent means that no road was taken.
struct DropCase {
    const char* name;
    Orvan::ROOM_TYPE room;
    qint64 size; // -1: a folder
    bool peerOnline;
    const char* tip;  // shown, or empty
    const char* sent; // the road taken ("offline", "online", "folder"), or empty
};

class DropTest : public BaseChatWndSendTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, TakesTheRoadOfRoomSizeAndPresenceOrRefusesWithATip)
{
    const DropCase& c = GetParam();
    // A size of -1 leaves the path at the test's folder itself, which makes the drop a folder; 0
    // and above create a file.
    QString path = QString::fromStdString(dir.path());
    if (c.size >= 0)
        path = makeFile(QStringLiteral("dropped.bin"), c.size);
    TestChatWnd wnd(seed.single, c.room);
    // Set before the slot runs, because the choice of road depends on it. The window is never
    // shown, as the slot is called directly.
    wnd.peerOnline = c.peerOnline;
    wnd.slotSendFiles({QUrl::fromLocalFile(path)});

    EXPECT_EQ(tipOf(wnd), QString::fromUtf8(c.tip));
    // A recorded send is the road, a space and the path, such as "offline " followed by the path
    // of dropped.bin. An empty sent starts with the terminating zero and so expects an empty list.
    const QStringList expected =
        *c.sent ? QStringList{QString::fromUtf8(c.sent) + ' ' + path} : QStringList();
    EXPECT_EQ(wnd.fileSends, expected);
    // Reads as (tip and single chat) ? 1 : 0. The peer is queried once when a single chat refuses:
    // SingleTwoGiBPeerOffline expects 1, SingleHundredMiBPeerOffline 0 for want of a tip, and
    // GroupTwoGiB 0 because it is a group.
    EXPECT_EQ(wnd.peerQueries, *c.tip && c.room == Orvan::ROOM_TYPE_CHAT ? 1 : 0);
}

// The same input can end differently by room: an empty file goes offline in a single chat but is
// refused in a group. GroupFolder expects neither a tip nor a send, even with peerOnline set. The
// names become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTest,
    ::testing::Values(
        DropCase{"SingleTwoGiBPeerOffline", Orvan::ROOM_TYPE_CHAT, 2048 * kMiB, false,
                 "对方不在线，不支持超过1G以上的文件传输。", ""},
        DropCase{"SingleHundredMiBPeerOffline", Orvan::ROOM_TYPE_CHAT, 100 * kMiB, false, "", "offline"},
        DropCase{"SingleHundredMiBPeerOnline", Orvan::ROOM_TYPE_CHAT, 100 * kMiB, true, "", "online"},
        DropCase{"SingleEmptyFile", Orvan::ROOM_TYPE_CHAT, 0, false, "", "offline"},
        DropCase{"SingleFolderPeerOffline", Orvan::ROOM_TYPE_CHAT, -1, false, "对方不在线，不支持文件夹传输。", ""},
        DropCase{"SingleFolderPeerOnline", Orvan::ROOM_TYPE_CHAT, -1, true, "", "folder"},
        DropCase{"GroupEmptyFile", Orvan::ROOM_TYPE_GROUPCHAT, 0, false, "不支持发送空文件，请您重新选择。", ""},
        DropCase{"GroupTwoGiB", Orvan::ROOM_TYPE_GROUPCHAT, 2048 * kMiB, false, "不支持超过1G以上的离线文件传输。", ""},
        DropCase{"GroupSmallFile", Orvan::ROOM_TYPE_GROUPCHAT, 10, false, "", "offline"},
        DropCase{"GroupFolder", Orvan::ROOM_TYPE_GROUPCHAT, -1, true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseChatWndSendTest, TheFileMenuRefusesAnEmptyFileAndOffersOnlineFilesOnlyToAnOnlinePeer)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    const QString empty = makeFile(QStringLiteral("empty.txt"), 0);
    // The file dialog is asked inside trigger(), so its answer has to be in place first; each
    // later trigger gets its own.
    FileDialogAnswerer::instance().setNextAnswer({empty});
    QAction* offline = fileMenuAction(wnd, QStringLiteral("发送离线文件"));
    ASSERT_NE(offline, nullptr);
    offline->trigger();
    EXPECT_EQ(tipOf(wnd), QStringLiteral("不支持发送空文件，请您重新选择。"));
    EXPECT_TRUE(wnd.fileSends.isEmpty());

    const QString file = makeFile(QStringLiteral("report.txt"), 12);
    FileDialogAnswerer::instance().setNextAnswer({file});
    // peerOnline has not been set yet, and the tip expected here shows that the test window starts
    // with the peer offline.
    fileMenuAction(wnd, QStringLiteral("发送在线文件"))->trigger();
    EXPECT_EQ(tipOf(wnd), QStringLiteral("对方电脑端不在线，您可以发送离线文件。"));
    EXPECT_TRUE(wnd.fileSends.isEmpty());

    // Changed on the open window: presence counts at the moment of the choice, not when the window
    // was made.
    wnd.peerOnline = true;
    FileDialogAnswerer::instance().setNextAnswer({file});
    fileMenuAction(wnd, QStringLiteral("发送在线文件"))->trigger();
    FileDialogAnswerer::instance().setNextAnswer({file});
    fileMenuAction(wnd, QStringLiteral("发送离线文件"))->trigger();
    // The list covers the whole test, in order: both accepted sends and nothing from the two
    // refusals before them.
    EXPECT_EQ(wnd.fileSends, QStringList({"online " + file, "offline " + file}));
}

TEST_F(BaseChatWndSendTest, ADiskRootIsRefusedAsFolderWithAMessage)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.peerOnline = true;
    wnd.show();
    FileDialogAnswerer::instance().setNextAnswer({QStringLiteral("/")});
    MsgBoxAnswerer::instance().setNextAnswer(1);
    fileMenuAction(wnd, QStringLiteral("发送在线文件夹"))->trigger();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().front().title, QStringLiteral("提示"));
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().front().text, QStringLiteral("文件夹不能为磁盘根目录。"));
    EXPECT_TRUE(wnd.fileSends.isEmpty());

    // The same window takes an ordinary folder, so it was the path that got the root refused, not
    // the peer or the menu.
    FileDialogAnswerer::instance().setNextAnswer({QString::fromStdString(dir.path())});
    fileMenuAction(wnd, QStringLiteral("发送在线文件夹"))->trigger();
    EXPECT_EQ(wnd.fileSends, QStringList({"folder " + QString::fromStdString(dir.path())}));
}

TEST_F(BaseChatWndSendTest, TheSendKeyMenuStoresTheChoice)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    QMenu* menu = wnd.findChild<QPushButton*>("btnSendMsgDropdown")->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("按Enter键发送消息"));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("按Ctrl+Enter键发送消息"));
    // A reference to the live settings, so the checks below see what the menu entries write.
    UserConfig& config = User::instance(false)->config;
    // Both entries are triggered in turn, so each value is seen being written whatever the setting
    // was before. It stays at Ctrl+Enter afterwards; a later test that sends by key must set it
    // itself.
    menu->actions().at(0)->trigger();
    EXPECT_FALSE(config.sendMsgOnCtrlKey);
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(config.sendMsgOnCtrlKey);
    EXPECT_FALSE(menu->actions().at(0)->isChecked());
}

TEST_F(BaseChatWndSendTest, ALongPhraseIsElidedInTheMenuButSentWhole)
{
    // The ending marks the tail that eliding cuts off, so the comparison at the end fails if the
    // shortened menu text were sent.
    const std::string phrase = std::string(300, 'w') + " 结尾";
    ChatPhraseStore::instance()->add(phrase.c_str());
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    QMenu* menu = wnd.findChild<QPushButton*>("btnPhrase")->menu();
    ASSERT_NE(menu, nullptr);
    // Runs what the menu does before opening, without showing it and entering its event loop.
    emit menu->aboutToShow();
    QAction* found = nullptr;
    for (QAction* action : menu->actions()) {
        // Looked up by the data, which holds the whole phrase; the text is already elided and
        // would not match.
        if (action->data().toString() == QString::fromStdString(phrase))
            found = action;
    }
    ASSERT_NE(found, nullptr);
    // Measured in the menu's own font, since the limit of 530 is in pixels and not in characters.
    const QFontMetrics metrics(menu->menuAction()->font());
    EXPECT_TRUE(found->text().endsWith(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(found->text()), 530);
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("常用语设置..."));

    // Triggering sends at once, without the input or the send button; the last id shown is
    // therefore the phrase, and its stored text must be the whole one.
    found->trigger();
    const std::vector<std::string> ids = wnd.shownIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(account.message(ids.back()).text, phrase);
}

TEST_F(BaseChatWndSendTest, ClosingDuringADirectTransferAsksAndCancelsItOnlyWhenConfirmed)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    const QString path = makeFile(QStringLiteral("big.iso"), 300 * kMiB);
    // The block is written straight into the view under an id used nowhere else, so that the
    // server's received elements can be searched for it.
    wnd.chatBrowser()->insertFileMsg(seed.single, "p2p-close-1", path, 1700000000000.0, 0, false, false, 300 * kMiB);

    // The results below show the meaning of the answers: 2 keeps the window, 1 lets it close and
    // ends the transfer.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    wnd.close();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().front().text,
              QStringLiteral("如果关闭窗口，将会终止文件传输。是否关闭窗口？"));
    EXPECT_TRUE(wnd.isVisible()) << "Cancel keeps the window";
    // A second box is asked, so a second answer is needed; asked() goes on counting from the
    // first.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    QTest::keyClick(&wnd, Qt::Key_Escape);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().size(), 2) << "Esc asks as closing does";
    EXPECT_TRUE(wnd.isVisible());
    for (const auto& element : session->im().received())
        EXPECT_EQ(element.xml().find("p2p-close-1"), std::string::npos) << "the transfer goes on";

    MsgBoxAnswerer::instance().setNextAnswer(1);
    wnd.close();
    EXPECT_FALSE(wnd.isVisible());
    // The message reaches the loopback server through its connection some time after close()
    // returns, hence the polling for up to ten seconds.
    EXPECT_TRUE(ovtest::waitFor(
        [] {
            for (const auto& element : session->im().received()) {
                if (element.xml().find("p2p-close-1") != std::string::npos)
                    return true;
            }
            return false;
        },
        10000))
        << "the peer is told the transfer ends";
}

TEST_F(BaseChatWndSendTest, TheTitleLineShowsAmpersandsAndIsElidedToTheWidthLess450)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    // A button takes a single & as the mark of a shortcut letter, so the title must reach it as
    // &&. The 80 long characters would fit into 250 pixels only at about three pixels each, which
    // makes eliding certain.
    wnd.setWindowTitle(QStringLiteral("研发&测试 ") + QString(80, QChar(u'长')));
    wnd.resize(700, 520);
    wnd.show();
    auto* title = wnd.findChild<QPushButton*>("btnTitle");
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("研发&&测试")));
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    // The doubled && is drawn as one character, so it is folded back before measuring; otherwise
    // the width would come out too large. The limit is 700 - 450 = 250 pixels.
    const QString shown = QString(title->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(shown), 700 - 450);
}

// What the view shows, paragraph by paragraph: kind, message and text (the
// time of a header).
std::vector<std::string> shownParagraphs(const TestChatWnd& wnd)
{
    // One string for each block, in document order, so comparing two lists finds a block that was
    // moved, rewritten or given another header time.
    std::vector<std::string> shown;
    for (const auto& [block, data] : wnd.dataBlocks())
        shown.push_back(std::to_string(data->kind) + " " + data->msgId + " " + block.text().toStdString());
    return shown;
}

// A login again after the connection was lost: the view keeps what it shows
// (a reload would write it again as history, with full dates in its headers,
// under a new history line) and takes the messages stored since below it.
TEST_F(BaseChatWndSendTest, ALoginKeepsWhatTheViewShowsAddsTheNewerOnesAndHidesTheOfflineTips)
{
    // A room of its own, so that messages from other tests cannot change the counts.
    const std::string room = IMBusinessMngr::GetRoomIdForSingleChat(seed.members[2]);
    account.addRoom(room, "刘洋", Orvan::ROOM_TYPE_CHAT, {seed.members[2]});
    // Odd numbers come from the peer and even ones from sender 0, so the view holds both sides of
    // the chat.
    for (int i = 0; i < 40; ++i)
        account.addMessage(room, i % 2 ? seed.members[2] : 0, 1, "第" + std::to_string(i) + "条", 1);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    // Of the 40 stored messages the window loads the latest 30 when it opens.
    ASSERT_EQ(wnd.shownIds().size(), 30u);
    const std::vector<std::string> before = shownParagraphs(wnd);
    wnd.showTip(1, QStringLiteral("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
    // Stored behind the window's back, as if it had come while the connection was down: the view
    // does not learn of it before the login.
    const std::string away = account.addMessage(room, seed.members[2], 1, "离线时收到", 1).id;

    // Only the signal is emitted; the connection itself is never dropped. The view must go from 30
    // to 31 messages.
    emit QtOrvanClient::instance()->login(0);
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.shownIds().size() == 31u; }, 5000));
    EXPECT_EQ(wnd.shownIds().back(), away);
    const std::vector<std::string> after = shownParagraphs(wnd);
    ASSERT_GT(after.size(), before.size());
    // The old paragraphs must be an exact prefix of the new ones. The ASSERT before it keeps
    // begin() + before.size() inside the list.
    EXPECT_EQ(before, std::vector<std::string>(after.begin(), after.begin() + long(before.size())));
    EXPECT_EQ(wnd.blocksOfKind(TxInlineObjectBlock), 1);
    EXPECT_EQ(wnd.blocksOfKind(TxSeparatorBlock), 1);
    // Its arrival, queued behind the login, does not write it twice.
    emit QtOrvanClient::instance()->msgRecvedLatest_GrpRd(account.roomMessages(room, 1).front(), {});
    // Delivers what the signals have queued, so the count below is taken after the arrival was
    // handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(wnd.paragraphsOf(away), 1);
    // The shown tip fades out first.
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.tipBarWidget()->entries().isEmpty(); }, 5000));
}

// A window that showed nothing yet loads the latest messages, at most ten.
TEST_F(BaseChatWndSendTest, ALoginFillsAnEmptyViewWithTheLatestTen)
{
    const std::string room = IMBusinessMngr::GetRoomIdForSingleChat(seed.members[3]);
    account.addRoom(room, "陈静", Orvan::ROOM_TYPE_CHAT, {seed.members[3]});
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    // The window must be empty before the messages are stored, or the login would take the road of
    // adding only newer ones.
    ASSERT_TRUE(wnd.shownIds().empty());
    for (int i = 0; i < 15; ++i)
        account.addMessage(room, i % 2 ? seed.members[3] : 0, 1, "第" + std::to_string(i) + "条", 1);

    emit QtOrvanClient::instance()->login(0);
    // Of the 15 messages, numbers 5 to 14 are shown and the five oldest left out.
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.shownIds().size() == 10u; }, 5000));
    EXPECT_EQ(wnd.shownIds().back(), account.roomMessages(room, 1).front().id);
    EXPECT_EQ(wnd.blocksOfKind(TxInlineObjectBlock), 1);
    EXPECT_EQ(wnd.blocksOfKind(TxSeparatorBlock), 1);
}

// Pictures put into the input (emoticons, screenshots, chosen pictures).
int inputImages(ChatTextEdit* input)
{
    // The HTML export writes one img tag for each picture, and typed text cannot add to the count
    // because its < is escaped.
    return input->document()->toHtml().count(QStringLiteral("<img"));
}

TEST_F(BaseChatWndSendTest, ACaptureHidesAndFillsOnlyTheWindowThatStartedIt)
{
    TestChatWnd first(seed.single, Orvan::ROOM_TYPE_CHAT);
    TestChatWnd second(seed.group, Orvan::ROOM_TYPE_GROUPCHAT);
    first.show();
    second.show();
    // The setting belongs to the shared User; the end of the test switches it off again.
    User::instance(false)->config.setHideOnScrnShot(true);
    ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd();
    ASSERT_NE(capture, nullptr);

    GlobalHotKey* hotKey = GlobalHotKey::instance(true);

    // The capture hands its picture over as the capture window does when
    // the user copies a region (offscreen there is no desktop to grab).
    QMetaObject::invokeMethod(&first, "on_btnScrnShot_clicked");
    EXPECT_FALSE(first.isVisible()) << "hidden while capturing";
    EXPECT_TRUE(second.isVisible());
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // The call names no window, so the picture must find its way to the one that started the
    // capture.
    hotKey->slotScrnShotCompleted(picture, true);
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(inputImages(first.findChild<ChatTextEdit*>()), 1);
    EXPECT_EQ(inputImages(second.findChild<ChatTextEdit*>()), 0);
    // The capture begun by the click is still running beside the picture handed over by hand. It
    // has to end before the second window can start its own, and its end must not disturb the
    // first window.
    ASSERT_TRUE(ovtest::waitFor([&] { return !capture->capturing(); }, 10000));
    EXPECT_TRUE(first.isVisible());

    // Offscreen the desktop cannot be grabbed: the capture ends cancelled.
    QMetaObject::invokeMethod(&second, "on_btnScrnShot_clicked");
    EXPECT_FALSE(second.isVisible());
    EXPECT_TRUE(ovtest::waitFor([&] { return second.isVisible(); }, 10000))
        << "a cancelled capture shows its window again";
    EXPECT_TRUE(first.isVisible());
    // A cancelled capture adds no picture, neither to its own window nor again to the earlier one.
    EXPECT_EQ(inputImages(second.findChild<ChatTextEdit*>()), 0);
    EXPECT_EQ(inputImages(first.findChild<ChatTextEdit*>()), 1);
    User::instance(false)->config.setHideOnScrnShot(false);
}

TEST_F(BaseChatWndSendTest, AWindowHiddenForACaptureItCannotTakeComesBack)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    User::instance(false)->config.setHideOnScrnShot(true);
    ScreenCaptureWnd* capture = ScreenCaptureWnd::screenCaptureWnd();
    ASSERT_NE(capture, nullptr);
    QMetaObject::invokeMethod(&wnd, "on_btnScrnShot_clicked");
    ASSERT_FALSE(wnd.isVisible());
    // Logged out meanwhile: the window refuses the picture with its tip.
    User::instance(false)->loggedIn = false;
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    GlobalHotKey::instance(true)->slotScrnShotCompleted(picture, true);
    // The window must come back even though it refuses the picture; if showing it depended on
    // taking the picture, it would stay hidden.
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(inputImages(wnd.findChild<ChatTextEdit*>()), 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return !capture->capturing(); }, 10000));
    // The User is shared by the suite, so the logged-out state set above is ended here for the
    // tests that follow.
    User::instance(false)->slotEvent_login(0);
    User::instance(false)->config.setHideOnScrnShot(false);
}

TEST_F(BaseChatWndSendTest, TheScreenshotMenuFollowsAndStoresTheHideSetting)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    auto* button = wnd.findChild<QPushButton*>("btnScrnShot");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(34, 22));
    EXPECT_TRUE(button->toolTip().startsWith(QStringLiteral("屏幕截图 ")));
    UserConfig& config = User::instance(false)->config;
    // Set before the menu opens, so the check mark seen below must come from the setting.
    config.setHideOnScrnShot(true);
    // Called by name through the meta-object, so renaming the slot breaks this at run time and not
    // at compile time. The call returns while the menu is still open, which lets the test look at
    // it.
    QMetaObject::invokeMethod(&wnd, "slotScrnShotMenuShow");
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("截图时隐藏当前窗口"));
    EXPECT_TRUE(menu->actions().at(1)->isChecked());
    // Triggering a checked entry unchecks it, and the setting must follow from true to false.
    menu->actions().at(1)->trigger();
    EXPECT_FALSE(config.hideOnScrnShot);
    menu->hide();
}

TEST_F(BaseChatWndSendTest, AChosenEmoticonGoesIntoTheInputAndThePickerCloses)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    // A press alone is enough, as the picker opens before the button is released.
    QTest::mousePress(wnd.findChild<QPushButton*>("btnFace"), Qt::LeftButton);
    ChatEmoticonWnd* picker = ovtest::shownTopLevel<ChatEmoticonWnd>();
    ASSERT_NE(picker, nullptr);
    // The picker may be deleted on closing, so it is looked at through a QPointer, and a null one
    // counts as closed.
    QPointer<ChatEmoticonWnd> watched(picker);
    emit picker->emoSelected("001");
    EXPECT_EQ(inputImages(wnd.findChild<ChatTextEdit*>()), 1);
    EXPECT_TRUE(!watched || !watched->isVisible());
}

// The pointer on a tool button; true once the button knows it is under it.
bool hoverOver(QWidget* window, QPushButton* button)
{
    // The button learns of the pointer from an enter event, which may come after the move; hence
    // the wait.
    ovtest::hoverAt(window, button->mapTo(window, button->rect().center()));
    return ovtest::waitFor([button] { return button->underMouse(); }, 10000);
}

// A tool button whose pop-up closed with the pointer elsewhere is not drawn
// hovered any more.
TEST_F(BaseChatWndSendTest, TheEmoticonButtonIsNotHoveredAfterItsPickerClosed)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    auto* face = wnd.findChild<QPushButton*>("btnFace");
    ASSERT_TRUE(hoverOver(&wnd, face));
    ovtest::clickOn(face);
    ChatEmoticonWnd* picker = ovtest::shownTopLevel<ChatEmoticonWnd>();
    ASSERT_NE(picker, nullptr);
    QPointer<ChatEmoticonWnd> watched(picker);
    FaceGridView* grid = nullptr;
    // The picker may hold several grids, and only a visible one can take the click.
    for (FaceGridView* candidate : picker->findChildren<FaceGridView*>())
        if (candidate->isVisible())
            grid = candidate;
    ASSERT_NE(grid, nullptr);
    // The first emoticon's cell, the pointer on it.
    const QPoint emoticon = grid->mapTo(picker, grid->gridRect().topLeft() + QPoint(12, 12));
    ovtest::hoverAt(picker, emoticon);
    // Sent to the native window and not to a widget, so Qt finds the target itself and keeps its
    // record of the widget under the pointer, which this test is about.
    QTest::mouseClick(picker->windowHandle(), Qt::LeftButton, Qt::NoModifier, emoticon);
    ASSERT_TRUE(ovtest::waitFor([&] { return watched.isNull() || !watched->isVisible(); }, 10000));
    // Shows that the click hit an emoticon and did not merely close the picker.
    EXPECT_EQ(inputImages(wnd.findChild<ChatTextEdit*>()), 1);
    EXPECT_TRUE(ovtest::waitFor([face] { return !face->underMouse(); }, 10000));
}

// The picker opens at the press; the release that follows is the picker's,
// as the window system hands a pop-up the pointer. The button is not left
// drawn pressed once the picker has gone.
TEST_F(BaseChatWndSendTest, TheEmoticonButtonIsNotHeldDownBehindItsPicker)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    auto* face = wnd.findChild<QPushButton*>("btnFace");
    const QPoint at = face->mapTo(&wnd, face->rect().center());
    // Press and release both go through the native window, so Qt hands the release to the open
    // pop-up as it would for a real mouse; sent to the button directly, it would always reset it.
    QTest::mousePress(wnd.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QPointer<ChatEmoticonWnd> picker = ovtest::shownTopLevel<ChatEmoticonWnd>();
    ASSERT_FALSE(picker.isNull());
    QTest::mouseRelease(wnd.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    picker->close();
    ASSERT_TRUE(ovtest::waitFor([&] { return picker.isNull() || !picker->isVisible(); }));
    EXPECT_FALSE(face->isDown()) << "drawn pressed";
}

TEST_F(BaseChatWndSendTest, ThePhraseButtonIsNotHoveredAfterItsMenuClosed)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    auto* phrase = wnd.findChild<QPushButton*>("btnPhrase");
    ASSERT_TRUE(hoverOver(&wnd, phrase));
    bool menuSeen = false;
    // The button's menu runs its own loop: it is closed from inside it.
    QTimer::singleShot(0, [&menuSeen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Without a menu, menuSeen stays false and the wait after the click fails.
        if (!menu)
            return;
        menuSeen = true;
        // The pointer leaves the button before Escape closes the menu; otherwise the button would
        // rightly be hovered afterwards.
        ovtest::hoverAt(menu, menu->actionGeometry(menu->actions().last()).center());
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    ovtest::clickOn(phrase);
    ASSERT_TRUE(ovtest::waitFor([&] { return menuSeen && !QApplication::activePopupWidget(); }, 10000));
    EXPECT_TRUE(ovtest::waitFor([phrase] { return !phrase->underMouse(); }, 10000));
}

TEST_F(BaseChatWndSendTest, APictureOfTheViewOpensInTheViewer)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    const QString path = QString::fromStdString(account.writePicture("view-me.png", 40, 30, Qt::darkCyan));
    // Stands for the user's action on a picture in the view; the path must be a real file for the
    // viewer to show.
    emit wnd.chatBrowser()->viewImage(path);
    PicviewWnd* viewer = Picview::picview()->window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    viewer->close();
}

TEST_F(BaseChatWndSendTest, TheReadButtonOfAPartlyReadGroupMessageOpensItsReadStatistics)
{
    TestChatWnd wnd(seed.group, Orvan::ROOM_TYPE_GROUPCHAT);
    wnd.resize(700, 900);
    wnd.show();
    ChatBrowser* view = wnd.chatBrowser();
    TxBlockData* partly = nullptr;
    for (const auto& [block, data] : wnd.dataBlocks()) {
        // The id alone is not enough, because blocks that are not messages carry an id as well.
        if (isMsgBlockKind(data->kind) && data->msgId == seed.groupTwoRead)
            partly = data;
    }
    ASSERT_NE(partly, nullptr);
    // The button's rectangle is known once its block has been drawn: the message is scrolled into
    // view, and grab() paints it at once without waiting for a paint event.
    view->locateMsg(seed.groupTwoRead);
    view->grab();
    ASSERT_FALSE(partly->readButton.rect.isEmpty());
    // No such window may be open yet, so the one found later must come from the click.
    ASSERT_EQ(ovtest::shownTopLevel<GrpReadStatWnd>(), nullptr);
    ovtest::ViewMouse mouse(*view);
    const QPoint at = mouse.onButton(partly->readButton, false);
    mouse.move(at);
    mouse.click(at);
    GrpReadStatWnd* stats = ovtest::shownTopLevel<GrpReadStatWnd>();
    ASSERT_NE(stats, nullptr);
    // Each member in the message's read map must be listed once, as read or as unread.
    EXPECT_EQ(stats->readIds.size() + stats->unreadIds.size(), partly->readMap.size());
    stats->close();
}

TEST_F(BaseChatWndSendTest, AClickOnABulletinOpensItsDetail)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.resize(700, 900);
    wnd.show();
    ChatBrowser* view = wnd.chatBrowser();
    TxBlockData* bulletin = nullptr;
    for (const auto& [block, data] : wnd.dataBlocks()) {
        if (data->kind == TxBulletinBlock && data->msgId == seed.html)
            bulletin = data;
    }
    ASSERT_NE(bulletin, nullptr);
    // Scrolled into view and painted first, as the click needs the rectangle where the bulletin
    // was drawn.
    view->locateMsg(seed.html);
    view->grab();
    ASSERT_FALSE(bulletin->rect.isEmpty());
    EXPECT_EQ(findBulletinWnd(seed.html), nullptr);
    ovtest::ViewMouse mouse(*view);
    const QPoint at = bulletin->rect.center();
    // Moves the real cursor as well as sending the events, so code that asks QCursor for the
    // position gets the same point.
    QCursor::setPos(view->viewport()->mapToGlobal(at));
    mouse.move(at);
    mouse.click(at);
    QWidget* detail = findBulletinWnd(seed.html);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    detail->close();
}

TEST_F(BaseChatWndSendTest, TheCardButtonRunsTheCardPickerAndThePictureButtonFillsTheInput)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    QString title;
    {
        // The picker is modal and keeps clickOn() from returning until it closes, so the driver
        // has to be in place before the click. The title is copied out because the dialog may be
        // gone afterwards, and the block ends the driver before the picture dialog is used.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* shown) {
            title = shown->windowTitle();
            shown->close();
        });
        ovtest::clickOn(wnd.findChild<QPushButton*>("btnSendCard"));
        EXPECT_TRUE(driver.acted());
    }
    EXPECT_EQ(title, QStringLiteral("选择要发送的名片"));

    const QString picture = QString::fromStdString(account.writePicture("chosen.png", 30, 20, Qt::darkRed));
    FileDialogAnswerer::instance().setNextAnswer({picture});
    ovtest::clickOn(wnd.findChild<QPushButton*>("btnPic"));
    EXPECT_EQ(inputImages(wnd.findChild<ChatTextEdit*>()), 1);
    EXPECT_TRUE(wnd.fileSends.isEmpty()) << "nothing is sent before the send button";
}

TEST_F(BaseChatWndSendTest, TheHistoryOpensOnTheRoom)
{
    TestChatWnd wnd(seed.single, Orvan::ROOM_TYPE_CHAT);
    wnd.showMsgHistory(Orvan::ROOM_TYPE_CHAT, seed.single);
    MsgMgrWnd* history = MsgMgrWnd::instance(false);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    // Asking for the same room again must lead to the same window, not to a second one.
    wnd.showMsgHistory(Orvan::ROOM_TYPE_CHAT, seed.single);
    EXPECT_EQ(MsgMgrWnd::instance(false), history) << "the open history is reused";
    history->close();
}

} // namespace

} // namespace base_chat_wnd_send_test
