// The single chat over a signed-in account and the loopback IM server: what
// is sent and how its marks follow the server's acknowledgement and the
// peer's read notice, who may be written to, the peer's presence, profile
// and reminders, the chat-settings menu, and the window opened through the
// conversation openers.
#include "client/conversation/SimpleChatWnd.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/ChatInformBar.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/conversation/PeerPanel.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/UsrDefBtn.h"
#include "client/pickers/RoomInviteWnd.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/FakeHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

namespace simple_chat_wnd_test {
namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60321;

IMBusinessMngr* messaging()
{
    return QtOrvanClient::instance()->IMMngr();
}

TxBlockData* dataOf(const QTextBlock& block)
{
    // The cast is unchecked: block data in the chat view has to be TxBlockData. Paragraphs without
    // data, and invalid blocks, give null.
    return static_cast<TxBlockData*>(block.userData());
}

// The last message paragraph of the id in the window's view, or null.
TxBlockData* messageBlock(SimpleChatWnd& wnd, const std::string& msgId)
{
    // Searched from the end, so a message of several paragraphs yields its last one. The waits
    // call this anew in each round instead of keeping the pointer, which is valid only as long as
    // its paragraph.
    QTextDocument* document = wnd.chatBrowser()->document();
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        TxBlockData* data = dataOf(block);
        if (data && isMsgBlockKind(data->kind) && data->msgId == msgId)
            return data;
    }
    return nullptr;
}

// The last paragraph that is a message or a tip.
const QTextBlock lastWritten(SimpleChatWnd& wnd)
{
    QTextDocument* document = wnd.chatBrowser()->document();
    // Paragraphs without data are passed over, and an invalid block comes back when none has any.
    // The tests call this right after sending, so what it finds is what the send wrote.
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        if (dataOf(block))
            return block;
    }
    return QTextBlock();
}

// The chat messages the IM server received, with that body text.
std::vector<ovtest::XmlElement> chatsWithBody(const std::string& body)
{
    std::vector<ovtest::XmlElement> found;
    for (const ovtest::XmlElement& message : session->im().receivedNamed("message")) {
        const ovtest::XmlElement* text = message.find("body");
        // The type keeps read notices and other message stanzas out, and the body must match
        // exactly.
        if (message.attr("type") == "chat" && text && text->text == body)
            found.push_back(message);
    }
    return found;
}

// The tip bar's tip of that kind; empty when it has none.
QString tipText(SimpleChatWnd& wnd, int kind)
{
    ChatInformBar* bar = wnd.tipBarWidget();
    if (!bar)
        return QString();
    // Tips are held as pairs of kind and text, so one kind can be read while another is also on
    // the bar.
    for (const auto& entry : bar->entries())
        if (entry.first == kind)
            return entry.second;
    return QString();
}

bool serverGot(const std::string& body)
{
    // Returns as soon as the message is there; the ten seconds are only the limit for failing.
    return ovtest::waitFor([&] { return !chatsWithBody(body).empty(); }, 10000);
}

// The file menu of the send-file button, after a click on its left part.
QAction* fileMenuAction(SimpleChatWnd& wnd, const QString& text)
{
    ovtest::clickOn(wnd.findChild<UsrDefBtn*>(QStringLiteral("btnSendFile")));
    const QList<Menu*> menus = wnd.findChildren<Menu*>();
    // Children are listed in the order they were added, so going backwards meets the newest menu
    // first. The menu is hidden before returning so that its pop-up does not stay over the window;
    // its action can still be triggered.
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) {
        for (QAction* action : (*it)->actions()) {
            if (action->text() == text) {
                (*it)->hide();
                return action;
            }
        }
    }
    return nullptr;
}

// Stanzas the IM server received that name the message.
int stanzasNaming(const std::string& msgId)
{
    int count = 0;
    for (const ovtest::XmlElement& element : session->im().received())
        count += element.xml().find(msgId) != std::string::npos ? 1 : 0;
    return count;
}

// The account, the peer's room and the seeded ids are shared by the suite, while each test opens
// its own window. A test that changes the login state, the server's behaviour or a room setting
// therefore has to put it back.
class SimpleChatWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006321", kMe, "周明"));
        seed = account.seedStandard();
        // Three relations are set up: seed.peer is the friend, members[2] shares the organisation
        // built below with the user, and members[4] is put in no organisation here.
        colleague = seed.members[2];
        stranger = seed.members[4];
        ovtest::SeedOrg org;
        org.orgid = 320;
        org.rootGroup = 3200;
        org.name = "星河科技";
        for (const auto& [mid, uid, name] :
             {std::make_tuple(32001u, kMe, "周明"), std::make_tuple(32002u, colleague, "刘洋")}) {
            ovtest::SeedMember member;
            member.mid = mid;
            member.uid = uid;
            member.name = name;
            org.members.push_back(member);
        }
        account.addOrganisation(org);
        peerRoom = IMBusinessMngr::GetRoomIdForSingleChat(seed.peer);
        account.addRoom(peerRoom, "李娜", Orvan::ROOM_TYPE_CHAT, {seed.peer});
        // One of the user's own messages that the peer has not read. Its id is kept because the
        // first test expects a notice about a later message to mark this one too.
        earlierUnread = account.addMessage(peerRoom, 0, 1, "周报已经发到邮箱了", 0).id;
        // Gives the view a paragraph sent by the peer, which the avatar test looks for.
        account.addMessage(peerRoom, seed.peer, 1, "好的，我看一下", 1);
    }
    static void TearDownTestSuite()
    {
        // Freed at the end of the scope, so the user session outlives signOut().
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // A shown window with its first page written.
    SimpleChatWnd* open(uint32_t peer)
    {
        wnd = new SimpleChatWnd(peer);
        wnd->resize(720, 560);
        wnd->show();
        return wnd.data();
    }
    // A window that a test has closed or deleted has left the pointer null, which makes this a
    // no-op.
    void TearDown() override { delete wnd.data(); }

    // Types the text and presses the send button.
    void send(const QString& text)
    {
        // Replaces whatever the input holds, and needs open() first. The button is really clicked,
        // so the text goes the user's way through the window.
        wnd->findChild<ChatTextEdit*>()->setPlainText(text);
        ovtest::clickOn(wnd->findChild<QPushButton*>(QStringLiteral("btnSendMsg")));
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    static uint32_t colleague;
    static uint32_t stranger;
    static std::string peerRoom;
    static std::string earlierUnread;
    // Guarded, because the window can delete itself on closing; one test waits for exactly that.
    QPointer<SimpleChatWnd> wnd;
};

ovtest::ChatAccount SimpleChatWndTest::account;
ovtest::ChatAccount::Seed SimpleChatWndTest::seed;
uint32_t SimpleChatWndTest::colleague = 0;
uint32_t SimpleChatWndTest::stranger = 0;
std::string SimpleChatWndTest::peerRoom;
std::string SimpleChatWndTest::earlierUnread;

TEST_F(SimpleChatWndTest, HelloShowsAtOnceThenUnreadOnTheAckAndReadOnThePeersNotice)
{
    open(seed.peer);
    ASSERT_EQ(wnd->chatRoomId(), peerRoom);
    TxBlockData* earlier = messageBlock(*wnd, earlierUnread);
    ASSERT_NE(earlier, nullptr);
    // The starting state for the last check: the mark must be unread here for its later change to
    // mean anything.
    EXPECT_EQ(earlier->readState, TxBlockData::MarkPeerUnread);

    send(QStringLiteral("hello"));
    const QTextBlock own = lastWritten(*wnd);
    ASSERT_TRUE(own.isValid());
    ASSERT_EQ(dataOf(own)->kind, TxTextBlock) << "the own bubble shows before any answer";
    EXPECT_EQ(own.text().trimmed(), QStringLiteral("hello"));
    // The id written into the paragraph ties together the bubble, the stanza at the server, the
    // acknowledgement and the read notice in the steps below.
    const std::string id = dataOf(own)->msgId;
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(wnd->findChild<ChatTextEdit*>()->toPlainText().isEmpty());

    ASSERT_TRUE(serverGot("hello"));
    EXPECT_EQ(chatsWithBody("hello").front().attr("id"), id);
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return messageBlock(*wnd, id)->readState == TxBlockData::MarkPeerUnread; }, 10000))
        << "未读 after the acknowledgement";

    // The notice comes from the peer's bare id plus a resource, and names only the new message.
    // The window has to match it to this room and carry the mark back to earlier messages itself.
    session->im().inject("<message id='READ-1' to='" + UidToJid(kMe) + "' from='" + peerRoom +
                         "/pc_2' type='activity'><action class='read' method='add'><messageid>" + id +
                         "</messageid></action></message>");
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return messageBlock(*wnd, id)->readState == TxBlockData::MarkPeerRead; }, 10000))
        << "已读 after the peer's notice";
    // Reading a message implies having read those before it, so the seeded one changes without
    // being named.
    EXPECT_EQ(messageBlock(*wnd, earlierUnread)->readState, TxBlockData::MarkPeerRead)
        << "and on the earlier ones";
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("SimpleChatWnd-read"));
}

// Spaces and line breaks typed into the input and sent: nothing goes out, no
// bubble shows, and the input is empty for the next message.
TEST_F(SimpleChatWndTest, AnInputOfBlanksAndLineBreaksSendsNothing)
{
    open(seed.peer);
    auto* input = wnd->findChild<ChatTextEdit*>();
    input->setFocus();
    // Counts chat messages with whatever body, since blanks that did go out could not be found by
    // a known text.
    const auto chats = [] {
        size_t count = 0;
        for (const ovtest::XmlElement& message : session->im().receivedNamed("message"))
            count += message.attr("type") == "chat" ? 1 : 0;
        return count;
    };
    const size_t chatsBefore = chats();
    const QTextBlock before = lastWritten(*wnd);
    QTest::keyClicks(input, QStringLiteral("   "));
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, QStringLiteral(" \t "));
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    // Makes sure there is something to send, or the empty input after the click would prove
    // nothing.
    ASSERT_FALSE(input->toPlainText().isEmpty());
    ovtest::clickOn(wnd->findChild<QPushButton*>(QStringLiteral("btnSendMsg")));
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // Equal blocks mean the same last paragraph of the same document, so nothing was appended.
    EXPECT_EQ(lastWritten(*wnd), before) << "a bubble of blanks was written";

    // The next message is the only one the server gets.
    send(QStringLiteral("之后"));
    ASSERT_TRUE(serverGot("之后"));
    // A message of blanks would have gone out earlier on the same connection and would be counted
    // by now, making the difference 2 instead of 1.
    EXPECT_EQ(chats(), chatsBefore + 1);
}

TEST_F(SimpleChatWndTest, ASendThatIsNeverAcknowledgedShowsTheWarningMark)
{
    open(seed.peer);
    // The core gives up waiting for a reply after 300 ms here, so the failure mark comes well
    // within the wait below.
    messaging()->SetReplyWaitMs(300);
    session->im().setAckMessages(false);
    send(QStringLiteral("没有回音"));
    const std::string id = dataOf(lastWritten(*wnd))->msgId;
    // Kept in a variable and not asserted at once: the server's acknowledgements and the reply
    // time must be restored first, or a failure here would spill over into the tests that follow.
    const bool failed =
        ovtest::waitFor([&] { return messageBlock(*wnd, id)->readState == TxBlockData::MarkFailed; }, 10000);
    session->im().setAckMessages(true);
    messaging()->SetReplyWaitMs(15000);
    EXPECT_TRUE(failed);
}

TEST_F(SimpleChatWndTest, AStrangerGetsTheVerifyTipAndNothingIsSent)
{
    open(stranger);
    send(QStringLiteral("陌生人你好"));
    const QTextBlock tip = lastWritten(*wnd);
    ASSERT_TRUE(tip.isValid());
    EXPECT_EQ(dataOf(tip)->kind, TxTipBlock);
    // Only the beginning is compared, because the tip goes on with the link to the friend request.
    EXPECT_TRUE(tip.text().startsWith(
        QStringLiteral("您还不是他(她)的好友，请先发送好友验证请求，对方验证通过后才能聊天。")))
        << tip.text().toStdString();
    EXPECT_EQ(wnd->findChild<ChatTextEdit*>()->toPlainText(), QStringLiteral("陌生人你好"))
        << "the refused text stays";
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("SimpleChatWnd-stranger"));
    // A colleague may be written to; his message follows the refused one on
    // the same connection, so once it is there the other would be too.
    SimpleChatWnd* refused = wnd;
    // Clears the member so that open() can put the second window there. The first stays alive
    // through the checks and has to be deleted by hand at the end, as TearDown knows just one
    // window.
    wnd = nullptr;
    open(colleague);
    send(QStringLiteral("同事你好"));
    ASSERT_TRUE(serverGot("同事你好"));
    EXPECT_TRUE(chatsWithBody("陌生人你好").empty());
    delete refused;
}

// Only text, emoticons, pictures and cards wait for friendship: a reminder
// and a file still go to a stranger.
TEST_F(SimpleChatWndTest, AStrangerStillGetsRemindersAndFiles)
{
    ovtest::TempDir files;
    const QString note = QString::fromStdString(files.file("note.txt"));
    ovtest::writeFile(note.toStdString(), "note");
    open(stranger);
    ovtest::clickOn(wnd->findChild<QPushButton*>(QStringLiteral("btnRemind")));
    // The last paragraph is a reminder and not the verify tip, which is how this differs from
    // refused text.
    const QTextBlock reminder = lastWritten(*wnd);
    ASSERT_EQ(dataOf(reminder)->kind, TxReminderBlock);
    const std::string id = dataOf(reminder)->msgId;
    EXPECT_TRUE(ovtest::waitFor([&] { return stanzasNaming(id) > 0; }, 10000));

    // The answer has to be waiting before the action is triggered, since the file dialog is asked
    // for inside that call.
    FileDialogAnswerer::instance().setNextAnswer({note});
    fileMenuAction(*wnd, QStringLiteral("发送离线文件"))->trigger();
    const QTextBlock file = lastWritten(*wnd);
    ASSERT_EQ(dataOf(file)->kind, TxFileBlock);
    EXPECT_TRUE(static_cast<TxBlockFileData*>(dataOf(file))->isOffline);
}

// The user's chat with himself: no reminder button, send results change no
// mark, and his files are written as sent to himself.
TEST_F(SimpleChatWndTest, TheChatWithOneselfIgnoresSendResults)
{
    open(kMe);
    EXPECT_FALSE(wnd->findChild<QPushButton*>(QStringLiteral("btnRemind"))->isVisible());
    // Connected after the window was opened, hence after the window's own connection. Qt calls
    // receivers in the order they connected, so once the spy holds a result the window has already
    // dealt with it; a spy made earlier could let the check run too soon.
    ovtest::CoreSignalSpy results(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult);
    send(QStringLiteral("给自己的备忘"));
    const std::string id = dataOf(lastWritten(*wnd))->msgId;
    // Whatever mark the message has right after sending is the reference; the test asks only that
    // a result does not change it.
    const int before = messageBlock(*wnd, id)->readState;
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            // The second argument of the signal is the message id; results of other messages are
            // passed over.
            for (const QList<QVariant>& result : results)
                if (result.value(1).value<std::string>() == id)
                    return true;
            return false;
        },
        10000));
    EXPECT_EQ(messageBlock(*wnd, id)->readState, before) << "the window saw the result first and left it";
}

TEST_F(SimpleChatWndTest, TheVerifyLinkOpensTheFriendRequestForThePeer)
{
    open(stranger);
    send(QStringLiteral("在吗"));
    const QTextBlock tip = lastWritten(*wnd);
    const int at = tip.text().indexOf(QStringLiteral("发送验证请求"));
    ASSERT_GE(at, 0);
    ChatBrowser* view = wnd->chatBrowser();
    QTextCursor cursor(tip);
    // Two characters into the link's text, so the click lands inside it and not on its edge. With
    // the paragraph at 100 and the link at 30 in it, the cursor goes to 132.
    cursor.setPosition(tip.position() + at + 2);
    const QPoint point = view->cursorRect(cursor).center();
    // cursorRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // browser widget.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QWidget* request = nullptr;
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("RosterRequestWnd"))
                    request = top;
            return request != nullptr;
        },
        5000));
    request->close();
}

TEST_F(SimpleChatWndTest, PresenceOfThePeerOnlyDecidesOnlineAndTheLabel)
{
    open(seed.peer);
    auto* label = wnd->findChild<QLabel*>(QStringLiteral("label_online"));
    EXPECT_EQ(label->text(), QStringLiteral("离线"));
    EXPECT_FALSE(wnd->isPeerOnline());
    // The colleague's status is sent before the peer's, so by the time the label changes it has
    // been handled too, and it must not have made the peer count as online.
    emit QtOrvanClient::instance()->userStatus(colleague, true, true);
    emit QtOrvanClient::instance()->userStatus(seed.peer, false, true);
    ASSERT_TRUE(ovtest::waitFor([&] { return label->text() == QStringLiteral("手机在线"); }, 5000));
    EXPECT_FALSE(wnd->isPeerOnline()) << "a phone takes no direct files";
    emit QtOrvanClient::instance()->userStatus(seed.peer, true, false);
    ASSERT_TRUE(ovtest::waitFor([&] { return label->text() == QStringLiteral("在线"); }, 5000));
    EXPECT_TRUE(wnd->isPeerOnline());
    // The connection lost: nobody is known to be online until the server answers again.
    emit QtOrvanClient::instance()->offline(Orvan::OFFLINE_OTHER);
    // Noted now and checked after login(0) has been emitted, so the user is signed in again
    // whether or not the label changed.
    const bool shownOffline = ovtest::waitFor([&] { return label->text() == QStringLiteral("离线"); }, 5000);
    const auto asked = [] { return session->im().receivedNamed("iq", "status").size(); };
    // Taken before the login so that the requests it brings can be counted: one for signing in,
    // one more for coming back to the window.
    const size_t before = asked();
    emit QtOrvanClient::instance()->login(0);
    EXPECT_TRUE(shownOffline);
    EXPECT_FALSE(wnd->isPeerOnline());
    EXPECT_TRUE(ovtest::waitFor([] { return User::instance(false)->loggedIn; }, 5000));
    // Signed in again the window asks; shown offline, it asks again when the user comes back to it.
    EXPECT_TRUE(ovtest::waitFor([&] { return asked() == before + 1; }, 5000));
    // The window may already be active, and activating it again would then do nothing; taking the
    // activation away first makes the next call a real return to it.
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(wnd);
    EXPECT_TRUE(ovtest::waitFor([&] { return asked() == before + 2; }, 5000));
}

TEST_F(SimpleChatWndTest, ProfileEventsRenameThePeerAsEachOneShould)
{
    open(seed.peer);
    auto* title = wnd->findChild<QPushButton*>(QStringLiteral("btnTitle"));
    auto* name = wnd->findChild<QPushButton*>(QStringLiteral("btnMemberName"));
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("李娜"));
    EXPECT_EQ(title->text(), QStringLiteral("李娜"));

    QtOrvanClient* core = QtOrvanClient::instance();
    Orvan::UserInfo info;
    info.uid = seed.peer;
    info.name = "李&娜";
    emit core->userInfoUpdate(info, 1); // failed: nothing
    Orvan::FriendInfo signatureOnly;
    signatureOnly.uid = seed.peer;
    signatureOnly.name = "只改签名";
    emit core->friendChanged(Orvan::DATA_CHANGED, signatureOnly, true);
    Orvan::FriendInfo added = signatureOnly;
    added.name = "新加的";
    emit core->friendChanged(Orvan::DATA_ADDED, added, false);
    emit core->userNameChanged(seed.peer, std::string());
    emit core->userInfoUpdate(info, 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd->windowTitle() == QStringLiteral("李&娜"); }, 5000));
    // A single & in a button's text marks a shortcut letter and is not drawn, so it is doubled
    // there. The window title and the tool tip take the name as it is.
    EXPECT_EQ(title->text(), QStringLiteral("李&&娜"));
    EXPECT_EQ(name->toolTip(), QStringLiteral("李&娜"));

    const std::string longName = "非常非常非常非常非常长的名字";
    emit core->userNameChanged(seed.peer, longName);
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd->peerName() == QString::fromStdString(longName); }, 5000));
    EXPECT_EQ(name->text(), QString::fromStdString(longName)) << "a new name shows whole";
    // The rename event changes the button's text but not its tool tip, which keeps the name from
    // the last profile.
    EXPECT_EQ(name->toolTip(), QStringLiteral("李&娜"));
    info.name = longName;
    emit core->userInfoUpdate(info, 0);
    // The same name arrives again, now as a profile, so waiting for the text to differ is waiting
    // for the elided form.
    ASSERT_TRUE(ovtest::waitFor([&] { return name->text() != QString::fromStdString(longName); }, 5000));
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << "a profile's name is elided";
}

TEST_F(SimpleChatWndTest, TheReminderButtonSendsAReminder)
{
    open(seed.peer);
    auto* remind = wnd->findChild<QPushButton*>(QStringLiteral("btnRemind"));
    ASSERT_NE(remind, nullptr);
    EXPECT_TRUE(remind->isVisible());
    ovtest::clickOn(remind);
    const QTextBlock own = lastWritten(*wnd);
    ASSERT_TRUE(own.isValid());
    EXPECT_EQ(dataOf(own)->kind, TxReminderBlock);
    // The stanza is matched by the id of the paragraph just written, so an earlier reminder cannot
    // satisfy the wait.
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            for (const ovtest::XmlElement& m : session->im().receivedNamed("message"))
                if (m.attr("id") == dataOf(own)->msgId)
                    return true;
            return false;
        },
        10000));
}

TEST_F(SimpleChatWndTest, AReminderOfThisRoomShakesTheWindow)
{
    open(seed.peer);
    // Taken once before the cases: a shake must end exactly here, or the window would drift with
    // every reminder.
    const QPoint origin = wnd->pos();
    // The peer's bare id and the id with a resource both belong to this room. The id with an "x"
    // added begins the same way yet is another one, so comparing only the beginning would not do.
    const struct {
        std::string text;
        bool shakes;
    } cases[] = {
        {UidToJid(colleague), false},
        {peerRoom + "x", false},
        {peerRoom, true},
        {peerRoom + "/pc_2", true},
    };
    for (const auto& c : cases) {
        emit QtOrvanClient::instance()->remindMsg(c.text);
        // The window takes the reminder queued; a shake is a running group.
        QCoreApplication::sendPostedEvents(wnd, QEvent::MetaCall);
        EXPECT_EQ(wnd->findChild<QSequentialAnimationGroup*>() != nullptr, c.shakes) << c.text;
        if (c.shakes) {
            EXPECT_TRUE(ovtest::waitFor([&] { return wnd->pos() != origin; })) << c.text;
        }
        // Waiting for the group to go also clears the ground for the next case, whose check would
        // otherwise find the old animation.
        EXPECT_TRUE(ovtest::waitFor([&] {
            return !wnd->findChild<QSequentialAnimationGroup*>() && wnd->pos() == origin;
        })) << "ends where it began";
    }
}

TEST_F(SimpleChatWndTest, TheChatSettingsMenuFollowsFriendshipAndDoNotDisturb)
{
    const struct {
        uint32_t peer;
        bool allowed;
    } cases[] = {{seed.peer, true}, {colleague, true}, {stranger, false}};
    for (const auto& c : cases) {
        open(c.peer);
        PeerPanel* panel = wnd->findChild<PeerPanel*>();
        ASSERT_NE(panel, nullptr);
        // The menu brings its actions up to date when about to show; emitting the signal does that
        // without a pop-up that would have to be closed.
        emit panel->chatSetMenu()->aboutToShow();
        EXPECT_EQ(panel->createGroupAction()->isEnabled(), c.allowed) << c.peer;
        EXPECT_EQ(panel->noDisturbAction()->isEnabled(), c.allowed) << c.peer;
        // Done inside the loop, because open() overwrites the member and would leave the earlier
        // window behind.
        delete wnd.data();
    }

    open(seed.peer);
    PeerPanel* panel = wnd->findChild<PeerPanel*>();
    emit panel->chatSetMenu()->aboutToShow();
    ASSERT_FALSE(panel->noDisturbAction()->isChecked());
    // The action is a toggle: checking "do not disturb" turns the room's alert off, so the core's
    // value is the opposite of the check mark.
    panel->noDisturbAction()->trigger();
    EXPECT_FALSE(messaging()->GetRoomAlert(peerRoom));
    // The row exists only if the session list has this room, so it is checked just when found.
    if (SessionData* row = SessionModel::instance(true)->findSession(peerRoom)) {
        EXPECT_TRUE(row->muted);
    }
    emit panel->chatSetMenu()->aboutToShow();
    EXPECT_TRUE(panel->noDisturbAction()->isChecked()) << "shows the core's setting";
    // Toggled back, which checks the other direction and leaves the room alerting for the tests
    // that follow.
    panel->noDisturbAction()->trigger();
    EXPECT_TRUE(messaging()->GetRoomAlert(peerRoom));
}

TEST_F(SimpleChatWndTest, CreateGroupChatOpensThePickerWithThePeerAlreadyIn)
{
    open(seed.peer);
    PeerPanel* panel = wnd->findChild<PeerPanel*>();
    QString title;
    std::set<uint32_t> picked;
    // The picker is modal and trigger() does not return until it closes, so the driver must be in
    // place beforehand. It reads the title and the chosen contacts from inside and then closes the
    // window; nothing of the picker is touched afterwards.
    ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* shown) {
        title = shown->windowTitle();
        if (auto* list = shown->findChild<QListView*>(QStringLiteral("listInvited"))) {
            for (int row = 0; row < list->model()->rowCount(); ++row)
                picked.insert(list->model()->index(row, 0).data(ContactPickerWnd::IdRole).toUInt());
        }
        shown->close();
    });
    panel->createGroupAction()->trigger();
    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(title, QStringLiteral("创建群聊"));
    // Compared as a set, so the order of the two in the list does not matter.
    EXPECT_EQ(picked, (std::set<uint32_t>{kMe, seed.peer})) << "the user and the peer";
}

// The login state as the core reports it: offline, then back.
TEST_F(SimpleChatWndTest, LoggedOutNothingIsSentAndTheMenuRefuses)
{
    open(seed.peer);
    PeerPanel* panel = wnd->findChild<PeerPanel*>();
    emit panel->chatSetMenu()->aboutToShow();
    ASSERT_TRUE(panel->createGroupAction()->isEnabled());
    // Called directly, so the logged-out state holds from the next line on without waiting for an
    // event.
    User::instance(false)->slotEvent_offline(Orvan::OFFLINE_OTHER);
    // The action is still enabled from the showing above; the refusal has to come from its
    // handler, not from the menu's state.
    panel->createGroupAction()->trigger(); // chosen from a menu opened before
    const QString inviteTip = tipText(*wnd, 2);
    send(QStringLiteral("离线时"));
    const QString sendTip = tipText(*wnd, 1);
    emit panel->chatSetMenu()->aboutToShow();
    const bool groupEnabled = panel->createGroupAction()->isEnabled();
    const bool muteEnabled = panel->noDisturbAction()->isEnabled();
    // Logged in again before the first check. What the logged-out window showed has been collected
    // in variables, so no failed check can leave the account offline.
    User::instance(false)->slotEvent_login(0);

    EXPECT_EQ(inviteTip, QStringLiteral("您已经处于离线状态，无法发送邀请，请上线后重新尝试。"));
    EXPECT_EQ(sendTip, QStringLiteral("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
    // Being offline is tested before friendship matters: the user sees the tip on the bar and no
    // paragraph asking for verification.
    EXPECT_NE(dataOf(lastWritten(*wnd))->kind, TxTipBlock) << "no verify tip for a friend";
    EXPECT_FALSE(groupEnabled);
    EXPECT_FALSE(muteEnabled);
}

TEST_F(SimpleChatWndTest, TheNameTitleAndAvatarsOpenProfileCards)
{
    ovtest::ProfileCardRecorder cards;
    open(seed.peer);
    ovtest::clickOn(wnd->findChild<QPushButton*>(QStringLiteral("btnMemberName")));
    ovtest::clickOn(wnd->findChild<QPushButton*>(QStringLiteral("btnTitle")));
    // Two clicks, two cards: the count would also show a click that opened a second one.
    ASSERT_EQ(cards.cards.size(), 2u);
    EXPECT_EQ(cards.cards[0].uid, seed.peer);
    EXPECT_EQ(cards.cards[1].uid, seed.peer);
}

TEST_F(SimpleChatWndTest, TheSideBarFoldsAndUnfolds)
{
    open(seed.peer);
    auto* flex = wnd->findChild<QPushButton*>(QStringLiteral("btnFlex"));
    QWidget* side = wnd->findChild<QWidget*>(QStringLiteral("userInfoWnd"));
    EXPECT_EQ(flex->toolTip(), QStringLiteral("隐藏侧边"));
    ovtest::clickOn(flex);
    EXPECT_FALSE(side->isVisible());
    // The tip names what the next click will do, so it changes along with the bar.
    EXPECT_EQ(flex->toolTip(), QStringLiteral("显示侧边"));
    ovtest::clickOn(flex);
    EXPECT_TRUE(side->isVisible());
    EXPECT_EQ(flex->toolTip(), QStringLiteral("隐藏侧边"));
}

TEST_F(SimpleChatWndTest, ANewPhotoOfThePeerShowsInThePanel)
{
    open(seed.peer);
    auto* avatar = wnd->findChild<QPushButton*>(QStringLiteral("btnAvatar"));
    // Samples the middle of the icon, which a photo of one plain colour fills whatever is done to
    // its edges.
    const auto centre = [&] {
        const QImage icon = avatar->icon().pixmap(avatar->iconSize()).toImage();
        return icon.pixelColor(icon.width() / 2, icon.height() / 2);
    };
    const QColor before = centre();
    // The new file is in place before any signal, so a window that wrongly reacted to one of the
    // next two would show the new colour.
    account.writePhoto(seed.peer, QColor("#3f51b5"));
    emit QtOrvanClient::instance()->userPhotoUpdate(seed.peer, 1); // failed: nothing
    emit QtOrvanClient::instance()->userPhotoUpdate(colleague, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(centre(), before);
    emit QtOrvanClient::instance()->userPhotoUpdate(seed.peer, 0);
    EXPECT_TRUE(ovtest::waitFor([&] { return centre() == QColor("#3f51b5"); }, 5000));
    // Leaves the file in another colour than the one just checked, so that a repeated run does not
    // begin with the expected result.
    account.writePhoto(seed.peer, QColor("#e57373"));
}

TEST_F(SimpleChatWndTest, ANewFriendshipWritesTheSessionsGreetingIntoTheView)
{
    open(stranger);
    Orvan::FriendInfo info;
    info.uid = stranger;
    info.name = "赵强";
    // The greeting is the session model's work, called directly here. The open chat must receive
    // it within this call, as the view is read on the next line without a wait.
    SessionModel::instance(true)->slotEvent_friendChanged(Orvan::DATA_ADDED_BY_ACCEPT, info, false);
    const QTextBlock tip = lastWritten(*wnd);
    ASSERT_TRUE(tip.isValid());
    EXPECT_EQ(dataOf(tip)->kind, TxTipBlock);
    EXPECT_EQ(tip.text().trimmed(), QStringLiteral("我们已经是好友了，现在开始对话吧！"));
}

TEST_F(SimpleChatWndTest, AClickOnASendersAvatarOpensHisCard)
{
    ovtest::ProfileCardRecorder cards;
    open(seed.peer);
    TxBlockData* theirs = nullptr;
    QTextDocument* document = wnd->chatBrowser()->document();
    // Goes back from the end and stops at the peer's newest message; the user's own are skipped by
    // the sender's uid.
    for (QTextBlock block = document->lastBlock(); block.isValid() && !theirs; block = block.previous()) {
        TxBlockData* data = dataOf(block);
        if (data && isMsgBlockKind(data->kind) && data->senderUid == seed.peer)
            theirs = data;
    }
    ASSERT_NE(theirs, nullptr);
    // Painting the window once lays the messages out, which gives the avatar button a place to
    // click.
    wnd->grab();
    ovtest::ViewMouse mouse(*wnd->chatBrowser());
    const QPoint onAvatar = mouse.onButton(theirs->avatarButton, false);
    // The pointer is moved there first, as with a real mouse, so the view knows which button it is
    // over when the click comes.
    mouse.move(onAvatar);
    mouse.click(onAvatar);
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_EQ(cards.cards[0].uid, seed.peer);
}

TEST_F(SimpleChatWndTest, FileRoadsRefuseWithTheirRule)
{
    ovtest::TempDir files;
    const QString empty = QString::fromStdString(files.file("empty.txt"));
    ovtest::writeFile(empty.toStdString(), "");
    const QString huge = QString::fromStdString(files.file("huge.iso"));
    {
        QFile sparse(huge);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // Sets the length to 2 GiB without writing any data: 2 << 30 is 2147483648 bytes, twice
        // the 1G limit named in the tip. The block closes the file before it is dropped.
        ASSERT_TRUE(sparse.resize(2LL << 30));
    }
    open(seed.peer);
    // The large-file rule tested next is the one for an absent peer, so he must be offline.
    ASSERT_FALSE(wnd->isPeerOnline());
    // The count before the refusals; it must be the same after all three, as a refused file writes
    // no paragraph.
    const int blocksBefore = wnd->chatBrowser()->document()->blockCount();

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(huge)});
    // The window takes the drag as it enters, then the drop.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &enter);
    // A drop reaches a widget only after it has accepted the drag, so the entering event is sent
    // and checked first.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &drop);
    EXPECT_EQ(tipText(*wnd, 201), QStringLiteral("对方不在线，不支持超过1G以上的文件传输。"));

    FileDialogAnswerer::instance().setNextAnswer({empty});
    QAction* offline = fileMenuAction(*wnd, QStringLiteral("发送离线文件"));
    ASSERT_NE(offline, nullptr);
    offline->trigger();
    EXPECT_EQ(tipText(*wnd, 200), QStringLiteral("不支持发送空文件，请您重新选择。"));

    // Forgets boxes asked by earlier tests, so the count below is of this one's.
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    FileDialogAnswerer::instance().setNextAnswer({QStringLiteral("/")});
    QAction* folder = fileMenuAction(*wnd, QStringLiteral("发送在线文件夹"));
    ASSERT_NE(folder, nullptr);
    folder->trigger();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].title, QStringLiteral("提示"));
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text, QStringLiteral("文件夹不能为磁盘根目录。"));
    EXPECT_EQ(wnd->chatBrowser()->document()->blockCount(), blocksBefore) << "nothing was sent";
    // fileMenuAction clicked the button twice above. A menu built per click and left as a child
    // would show up here as a second action of the same text.
    int fileMenus = 0;
    for (const Menu* menu : wnd->findChildren<Menu*>()) {
        for (const QAction* action : menu->actions())
            fileMenus += action->text() == QStringLiteral("发送离线文件") ? 1 : 0;
    }
    EXPECT_EQ(fileMenus, 1) << "two clicks, one menu";
}

// A direct file offered to the online peer, then Close: Cancel keeps the
// window and the transfer, OK tells the peer the transfer ends and closes
// the window.
TEST_F(SimpleChatWndTest, ClosingDuringADirectTransferAsksFirst)
{
    ovtest::TempDir files;
    const QString plan = QString::fromStdString(files.file("plan.txt"));
    ovtest::writeFile(plan.toStdString(), "the plan");
    open(seed.peer);
    // A direct transfer needs the peer online, and a new window starts with him offline.
    emit QtOrvanClient::instance()->userStatus(seed.peer, true, false);
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd->isPeerOnline(); }, 5000));
    FileDialogAnswerer::instance().setNextAnswer({plan});
    fileMenuAction(*wnd, QStringLiteral("发送在线文件"))->trigger();
    const QTextBlock sent = lastWritten(*wnd);
    ASSERT_EQ(dataOf(sent)->kind, TxFileBlock);
    auto* file = static_cast<TxBlockFileData*>(dataOf(sent));
    EXPECT_FALSE(file->isOffline);
    EXPECT_FALSE(file->isIdle());
    // Copied out, since the paragraph's data goes with the window and the last wait still needs
    // the id.
    const std::string id = file->msgId;
    // The offer itself already names the id, so the end of the transfer is seen as a count above
    // this one.
    const int offered = stanzasNaming(id);

    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(2);
    wnd->close();
    ASSERT_EQ(MsgBoxAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked()[0].text,
              QStringLiteral("如果关闭窗口，将会终止文件传输。是否关闭窗口？"));
    // Checked with the guarded pointer before it is used: had Cancel closed the window, the next
    // lines would touch a deleted object.
    ASSERT_FALSE(wnd.isNull());
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_FALSE(file->isIdle()) << "Cancel keeps the transfer";

    MsgBoxAnswerer::instance().setNextAnswer(1);
    wnd->close();
    // Closing deletes the window, at which the QPointer turns null; the wait allows for a deletion
    // that comes later through the event loop.
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 5000)) << "OK closes";
    EXPECT_TRUE(ovtest::waitFor([&] { return stanzasNaming(id) > offered; }, 10000))
        << "and ends the transfer";
}

// A direct transfer switched to offline: its newest paragraph and its
// stored message go, an offline file takes their place.
TEST_F(SimpleChatWndTest, SwitchingADirectTransferToOfflineReplacesItsMessage)
{
    ovtest::TempDir files;
    const QString plan = QString::fromStdString(files.file("switch.txt"));
    ovtest::writeFile(plan.toStdString(), "switched");
    open(seed.peer);
    // An empty id means there is no earlier message to replace. The sends below pass the id of the
    // message they take the place of.
    ASSERT_TRUE(wnd->sendP2PFile(plan, std::string(), false));
    const std::string direct = dataOf(lastWritten(*wnd))->msgId;
    Orvan::RoomMsg stored;
    // Confirms the message is stored at first, so that its absence after the switch has a meaning.
    ASSERT_TRUE(messaging()->GetRoomMsg(direct, stored));

    ASSERT_TRUE(wnd->sendFile(plan, direct, true));
    EXPECT_EQ(messageBlock(*wnd, direct), nullptr);
    EXPECT_FALSE(messaging()->GetRoomMsg(direct, stored));
    const QTextBlock offline = lastWritten(*wnd);
    ASSERT_EQ(dataOf(offline)->kind, TxFileBlock);
    // The offline file is a message of its own with a new id, not the old one altered.
    EXPECT_NE(dataOf(offline)->msgId, direct);
    EXPECT_TRUE(static_cast<TxBlockFileData*>(dataOf(offline))->isOffline);

    // A message that is no longer shown still leaves the store.
    ASSERT_TRUE(wnd->sendP2PFolder(QString::fromStdString(files.path()), std::string(), false));
    const std::string folder = dataOf(lastWritten(*wnd))->msgId;
    // With the view emptied there is no paragraph to find for the id, and the stored message must
    // be removed all the same.
    wnd->chatBrowser()->clear();
    ASSERT_TRUE(wnd->sendP2PFolder(QString::fromStdString(files.path()), folder, true));
    EXPECT_FALSE(messaging()->GetRoomMsg(folder, stored));
}

// A single chat opened twice through the openers is one registered window,
// and only the first opening marks the room read (its session row's unread
// count drops at once).
TEST_F(SimpleChatWndTest, OpenedTwiceItIsOneWindowMarkedReadOnce)
{
    ConversationOpeners openers;
    // The free functions work through the installed openers. This one is a local object, so the
    // previous one has to be put back before the test ends.
    IChatOpeners* previous = setChatOpeners(&openers);
    const uint32_t peer = seed.members[1];
    const std::string room = IMBusinessMngr::GetRoomIdForSingleChat(peer);
    account.addRoom(room, "王磊", Orvan::ROOM_TYPE_CHAT, {peer});
    const std::string firstId = account.addMessage(room, peer, 1, "第一条", 0).id;
    SessionModel* sessions = SessionModel::instance(true);
    // The row is loaded from the store and its count refreshed, giving a known unread count of 1
    // for the opening to clear.
    ASSERT_TRUE(sessions->reloadRoomSession(room));
    sessions->refreshUnread(room);
    ASSERT_EQ(sessions->findSession(room)->unreadCount, 1);

    openSingleChat(peer);
    auto* first = qobject_cast<SimpleChatWnd*>(findChatWnd(room));
    ASSERT_NE(first, nullptr);
    // Hands the window to the fixture, so TearDown deletes it if an assertion ends the test early.
    wnd = first;
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(sessions->findSession(room)->unreadCount, 0);
    // The window read its page while the message was still unread.
    EXPECT_FALSE(first->chatBrowser()->toPlainText().contains(QStringLiteral("以上是历史消息")));
    // The session row and the window each tell the peer; both have read the
    // room's last message once their notices are out.
    const auto readNotices = [&] {
        int count = 0;
        for (const ovtest::XmlElement& notice : session->im().receivedNamed("message", "read")) {
            const ovtest::XmlElement* id = notice.find("action/messageid");
            count += id && id->text == firstId ? 1 : 0;
        }
        return count;
    };
    // Exactly two, one from the row and one from the window. Both must be out before the second
    // message is stored, as a late one would mark that message read as well and spoil the count
    // below.
    ASSERT_TRUE(ovtest::waitFor([&] { return readNotices() == 2; }, 10000)) << readNotices();
    ASSERT_TRUE(ovtest::waitFor([&] { return messaging()->GetCountOfUnreadMsgs(room) == 0; }, 5000));

    account.addMessage(room, peer, 1, "第二条", 0);
    sessions->refreshUnread(room);
    ASSERT_EQ(sessions->findSession(room)->unreadCount, 1);
    // The number of registered windows before the second opening: the same pointer and the same
    // count together show that none was added.
    const size_t windows = ChatWndRegistry::instance(false)->count();
    openSingleChat(peer);
    EXPECT_EQ(findChatWnd(room), first);
    EXPECT_EQ(ChatWndRegistry::instance(false)->count(), windows);
    // The new message stays unread, because opening a window that already exists does not mark the
    // room again.
    EXPECT_EQ(sessions->findSession(room)->unreadCount, 1) << "not marked read again";

    first->close();
    EXPECT_TRUE(ovtest::waitFor([&] { return findChatWnd(room) == nullptr; }, 5000));
    setChatOpeners(previous);
}

namespace {

// HTML pasted from another program names a picture file: only one of the
// account's picture folders travels; a readable file elsewhere (a key, a
// document) is neither shown nor uploaded.
struct PastedPictureCase {
    // Becomes the end of the test's name, so it must consist of characters allowed there: letters,
    // digits and underscores.
    const char* name;
    bool inPictureFolder;
    // Expected number of picture paragraphs in the view and also of requests to the file server.
    size_t uploads;
};

// A suite of its own to gtest, so the inherited set-up signs in and seeds once more for these
// cases.
class PastedPictureTest : public SimpleChatWndTest,
                          public ::testing::WithParamInterface<PastedPictureCase> {};

TEST_P(PastedPictureTest, onlyAPictureOfThePictureFoldersIsSent)
{
    ovtest::TempDir elsewhere;
    QImage picture(24, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The two paths differ just in their folder; the file is a readable PNG in both cases, so the
    // folder alone decides.
    const QString path = GetParam().inPictureFolder ? ChatTextEdit::newPngPath(false)
                                                    : QString::fromStdString(elsewhere.file("id_rsa.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));
    open(seed.peer);
    auto* input = wnd->findChild<ChatTextEdit*>();
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<p>看这个<img src=\"file://%1\"></p>").arg(path));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    // Counted after pasting and before sending, so the difference covers what the click causes.
    const size_t before = session->files().requests().size();
    ovtest::clickOn(wnd->findChild<QPushButton*>(QStringLiteral("btnSendMsg")));

    // The text goes out in both cases: leaving out the picture must not hold back the rest of the
    // message.
    ASSERT_TRUE(serverGot("看这个"));
    // A picture sent is written into the view at once, and then uploaded.
    size_t pictures = 0;
    for (QTextBlock block = wnd->chatBrowser()->document()->begin(); block.isValid(); block = block.next())
        pictures += dataOf(block) && dataOf(block)->kind == TxImageBlock ? 1 : 0;
    EXPECT_EQ(GetParam().uploads, pictures);
    // With no upload expected this is true at once, so that case rests on the paragraph count
    // above, which needs no waiting. With one expected, it waits for the request, and the exact
    // comparison after it catches a surplus.
    EXPECT_TRUE(ovtest::waitFor(
        [&] { return session->files().requests().size() - before >= GetParam().uploads; }, 10000));
    EXPECT_EQ(GetParam().uploads, session->files().requests().size() - before);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PastedPictureTest,
                         ::testing::Values(PastedPictureCase{"outsideThePictureFolders", false, 0},
                                           PastedPictureCase{"inThePictureFolder", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace
} // namespace simple_chat_wnd_test
