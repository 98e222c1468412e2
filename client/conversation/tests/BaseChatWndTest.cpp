// The conversation window base through the smallest kind that sends like a
// real one: its first page by the room's stored and unread messages, older
// pages by wheel, the send button's refusals, arriving messages, drag rules
// and the read marking when shown.
#include "client/conversation/tests/TestChatWnd.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatMsgToolTip.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxObjectData.h"
#include "client/conversation/ChatInformBar.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/Skin.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TestClock.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace base_chat_wnd_test {

namespace {

// Initialised as a namespace-scope object, so the client is installed before main starts any test.
// The suites sign in and out through this one session and read what the fake server received from
// it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60301;

// One signed-in account serves a whole suite, and the tests stay apart by taking a new room from
// roomWith. FirstPageTest and DragTest derive from this class and are suites of their own, so the
// static set-up and tear-down run for each of them on the same static members.
class BaseChatWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006301", kMe, "周明"));
        // Seeding comes after the sign-in has been asserted. The assertion returns from this
        // function on failure, and seed then keeps its default value.
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes ownership of the user object but deletes it only when the function ends, so
        // signOut still runs with the user in place.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    // The logged-out test takes the shared user offline. Without this step the tests after it
    // would find the send button refusing. It also runs when a test body stopped at a failed
    // assertion.
    void TearDown() override
    {
        // Back online as the login event brings it.
        if (User* user = User::instance(false))
            user->slotEvent_login(0);
    }

    // A new single chat with a new peer: stored messages alternate between
    // the peer and the user; the newest unread ones come from the peer.
    static std::string roomWith(int stored, int unread)
    {
        // Counted up before use: the first peer is 60402, since nextPeer starts at 60401. The
        // counter is not reset between suites, so a room built from the peer's id is not met twice
        // in one run.
        const uint32_t peer = ++nextPeer;
        account.addUsers({{peer, "同事" + std::to_string(peer)}});
        const std::string room = IMBusinessMngr::GetRoomIdForSingleChat(peer);
        account.addRoom(room, "同事", Orvan::ROOM_TYPE_CHAT, {peer});
        for (int i = 0; i < stored; ++i) {
            // The unread messages are the last ones stored. With stored 5 and unread 2, messages 3
            // and 4 are unread and come from the peer, while 0 and 2 come from the user and 1 from
            // the peer.
            const bool isUnread = i >= stored - unread;
            const uint32_t from = isUnread || i % 2 ? peer : 0;
            // The last argument is the read state, 0 for unread and 1 for read. FirstPageTest
            // checks the resulting count before it opens a window.
            account.addMessage(room, from, 1, "消息 " + std::to_string(i), isUnread ? 0 : 1);
        }
        return room;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    static uint32_t nextPeer;
};

ovtest::ChatAccount BaseChatWndTest::account;
ovtest::ChatAccount::Seed BaseChatWndTest::seed;
uint32_t BaseChatWndTest::nextPeer = kMe + 100;

struct FirstPageCase {
    const char* name;
    int stored;
    int unread;
    // Expected length of the first page: the unread messages when there are some, otherwise the
    // latest ones up to 30.
    size_t shown;
    bool link;
    // Expected presence of the line that marks what is above it as history. The cases want it for
    // a page of read messages and not for a page of unread ones.
    bool separator;
};

class FirstPageTest : public BaseChatWndTest, public ::testing::WithParamInterface<FirstPageCase> {};

TEST_P(FirstPageTest, OpensOnTheUnreadOrTheLatestPageAndMarksTheRoomRead)
{
    const FirstPageCase& c = GetParam();
    const std::string room = roomWith(c.stored, c.unread);
    ASSERT_EQ(messaging()->GetCountOfUnreadMsgs(room), c.unread);

    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();

    // The store gives the newest message first, while shownIds runs from the top of the view down.
    // That is why back is compared with front and front with back below.
    const std::vector<Orvan::RoomMsg> latest = account.roomMessages(room, static_cast<int>(c.shown));
    const std::vector<std::string> ids = wnd.shownIds();
    ASSERT_EQ(ids.size(), c.shown);
    EXPECT_EQ(ids.back(), latest.front().id) << "the newest message is at the bottom";
    EXPECT_EQ(ids.front(), latest.back().id);
    EXPECT_EQ(wnd.blocksOfKind(TxInlineObjectBlock), c.link ? 1 : 0) << "查看更多消息";
    EXPECT_EQ(wnd.blocksOfKind(TxSeparatorBlock), c.separator ? 1 : 0) << "以上是历史消息";
    if (c.link) {
        EXPECT_GT(wnd.olderCount, 0) << "older messages remain";
    }
    // The room need not be marked read by the time show returns, so the count is polled for up to
    // five seconds.
    EXPECT_TRUE(ovtest::waitFor([&] { return messaging()->GetCountOfUnreadMsgs(room) == 0; }, 5000));
    // Only one of the cases has three unread messages, so the picture is saved once and not
    // overwritten by another case.
    if (c.unread == 3)
        ovtest::saveScreenshot(wnd.grab().toImage(), QStringLiteral("BaseChatWnd-unread"));
}

// The last two cases stand on either side of the page size: 30 messages fit exactly and need no
// link, while 31 leave one behind it. In the first case 97 read messages stay behind the link,
// because the page holds just the three unread.
INSTANTIATE_TEST_SUITE_P(Rooms, FirstPageTest,
                         ::testing::Values(FirstPageCase{"ThreeUnreadOfHundred", 100, 3, 3, true, false},
                                           FirstPageCase{"TwentyFiveRead", 25, 0, 25, false, true},
                                           FirstPageCase{"ExactlyThirty", 30, 0, 30, false, true},
                                           FirstPageCase{"ThirtyOneRead", 31, 0, 30, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Notches of the wheel at the top of the view, gapMs apart.
void turnWheel(ChatBrowser* view, ovtest::TestClock& clock, int gapMs, int notches = 3)
{
    for (int i = 0; i < notches; ++i) {
        const QPoint at = view->viewport()->rect().center();
        // An angle delta of 120 is one notch of a common wheel, and its positive sign turns
        // towards older messages. The pixel delta stays empty, as with a plain mouse.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        // The clock moves after the last notch too, so a following call begins a full gap later.
        // The gaps come from the test clock, not from how fast the test runs.
        clock.advance(gapMs);
    }
}

TEST_F(BaseChatWndTest, FastWheelTurnsAtTheTopAddTwentyOlderMessagesAboveWithoutMovingTheShownOnes)
{
    const std::string room = roomWith(100, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_EQ(wnd.shownIds().size(), 30u);
    // The view opens at its newest message, so it has to be brought to the top before the wheel
    // can ask for an older page.
    wnd.chatBrowser()->verticalScrollBar()->setValue(0);
    const std::string firstShown = wnd.shownIds().front();
    // Remembered before the page is added, to compare where the same message is drawn afterwards.
    const QRect before = wnd.blockRect(firstShown);

    ovtest::TestClock clock(1700000000000);
    // Four slow notches: each second one starts the count again, so the
    // count ends where it began.
    turnWheel(wnd.chatBrowser(), clock, 150, 4);
    EXPECT_EQ(wnd.shownIds().size(), 30u) << "turns 150 ms apart never add up";

    // Three notches 40 ms apart are enough for one page. Together with the slow turns above, this
    // places the limit for turns that add up between 40 and 150 ms.
    turnWheel(wnd.chatBrowser(), clock, 40);
    const std::vector<std::string> ids = wnd.shownIds();
    ASSERT_EQ(ids.size(), 50u);
    // The twenty added messages take indexes 0 to 19, so the message that was first is now at 20.
    EXPECT_EQ(ids[20], firstShown) << "the older page goes above the shown messages";
    EXPECT_EQ(ids.front(), account.roomMessages(room, 50).back().id);
    // Layout positions are fractional; the scroll bar's are whole pixels.
    EXPECT_LE(std::abs(wnd.blockRect(firstShown).top() - before.top()), 1) << "the shown messages stay in place";
    EXPECT_EQ(wnd.blocksOfKind(TxInlineObjectBlock), 1) << "50 older remain behind the link";
}

// The document lays itself out again after each change from the change on:
// an older page is one change, or every message written above a long
// history would move all of it once more.
TEST_F(BaseChatWndTest, AnOlderPageIsWrittenAsOneChangeOfTheDocument)
{
    const std::string room = roomWith(100, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    wnd.chatBrowser()->verticalScrollBar()->setValue(0);
    // The spy is made after the first page has been written, so it counts only the changes made by
    // older pages.
    QSignalSpy changes(wnd.chatBrowser()->document(), &QTextDocument::contentsChange);
    ovtest::TestClock clock(1700000000000);
    turnWheel(wnd.chatBrowser(), clock, 40);
    ASSERT_EQ(wnd.shownIds().size(), 50u);
    EXPECT_EQ(changes.count(), 1);
    // Adding a page keeps the shown messages in place, which moves the scroll bar away from 0. The
    // next page needs the view at the top again.
    wnd.chatBrowser()->verticalScrollBar()->setValue(0);
    turnWheel(wnd.chatBrowser(), clock, 40);
    ASSERT_EQ(wnd.shownIds().size(), 70u);
    // The spy keeps counting across both pages, so 2 means that the second page was one change as
    // well.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(BaseChatWndTest, TheLinkGoesWithTheLastOlderPage)
{
    const std::string room = roomWith(45, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    wnd.chatBrowser()->verticalScrollBar()->setValue(0);
    ovtest::TestClock clock(1700000000000);
    turnWheel(wnd.chatBrowser(), clock, 10);
    // The first page takes 30 of the 45, and the older page brings the 15 that are left instead of
    // a full twenty. With nothing older remaining, the link has to go.
    EXPECT_EQ(wnd.shownIds().size(), 45u);
    EXPECT_EQ(wnd.blocksOfKind(TxInlineObjectBlock), 0);
    EXPECT_EQ(wnd.shownIds().front(), account.roomMessages(room, 45).back().id);
}

TEST_F(BaseChatWndTest, AWindowOpenedOnAnEmptyRoomPagesNothingInTwice)
{
    // With an empty room the first page gives no oldest message to continue from. Asking for older
    // ones later must not start at the newest end of the store, where the arrived message lies.
    const std::string room = roomWith(0, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_TRUE(wnd.shownIds().empty());
    Orvan::RoomMsg msg;
    msg.room_id = room;
    msg.from_uid = seed.peer;
    msg.time = 1800000000000;
    msg.text = "第一条";
    // The stored copy replaces the local one because it carries the id, which was left empty here
    // and is needed to find the row.
    msg = account.storeMessage(msg);
    emit QtOrvanClient::instance()->msgRecvedLatest_GrpRd(msg, Orvan::MsgReadStateMap());
    // The arrival is not necessarily written during the emit, so the row is waited for. Scrolling
    // before it exists would test the empty view.
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.paragraphsOf(msg.id) == 1; }, 5000));
    wnd.chatBrowser()->verticalScrollBar()->setValue(0);
    ovtest::TestClock clock(1700000000000);
    turnWheel(wnd.chatBrowser(), clock, 10);
    EXPECT_EQ(wnd.paragraphsOf(msg.id), 1) << "the newest messages are not read again as older ones";
}

TEST_F(BaseChatWndTest, ClickingTheLinkAddsTheNextOlderPageBelowIt)
{
    const std::string room = roomWith(60, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    TxObjectData* link = nullptr;
    for (const auto& [block, data] : wnd.dataBlocks()) {
        // The kind is checked before the cast, since blocks of other kinds carry other data. The
        // first match is kept.
        if (!link && data->kind == TxInlineObjectBlock)
            link = static_cast<TxObjectData*>(data);
    }
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(ovtest::clickObjectButton(*wnd.chatBrowser(), *link));
    // The first 30 and the next 20 make 50 of the 60, so the link stays for the remaining ten.
    ASSERT_EQ(wnd.shownIds().size(), 50u);
    EXPECT_EQ(wnd.shownIds().front(), account.roomMessages(room, 50).back().id);
    EXPECT_EQ(wnd.blocksOfKind(TxInlineObjectBlock), 1) << "ten older remain";
}

TEST_F(BaseChatWndTest, WithOfflineMessagesPendingTheLinkWaitsUntilEnoughHaveArrived)
{
    const std::string room = roomWith(40, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_EQ(wnd.shownIds().size(), 30u);
    // Set after the window has opened, so the first page is read as usual and only the request for
    // older messages meets the pending ones.
    account.setOfflinePending(room, Orvan::ROOM_TYPE_CHAT, 25);
    wnd.onLinkButton(1, nullptr);
    EXPECT_EQ(wnd.shownIds().size(), 30u) << "waits for 20 of the 25 pending";

    QtOrvanClient* client = QtOrvanClient::instance();
    // The signal carries how many are still pending, not how many came. At 12 of 25 only 13 have
    // arrived, fewer than the 20 of a page.
    emit client->msgOfflineCount(room, 12);
    // A zero for another room would end the wait if the window did not compare the room id.
    emit client->msgOfflineCount("another-room", 0);
    QApplication::processEvents();
    EXPECT_EQ(wnd.shownIds().size(), 30u) << "12 still pending";
    // At 5 pending, 20 have arrived and the page is read. The test stores no offline messages, so
    // the page brings the ten older ones already there: 30 and 10 make 40.
    emit client->msgOfflineCount(room, 5);
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.shownIds().size() == 40u; }, 5000));
    // A later count must not trigger a second read, because the wait ended with the page.
    emit client->msgOfflineCount(room, 0);
    QApplication::processEvents();
    EXPECT_EQ(wnd.shownIds().size(), 40u) << "nothing waits once the page is in";
}

TEST_F(BaseChatWndTest, AMessageArrivingWhileOlderOnesAreReadShowsTheStrip)
{
    const std::string room = roomWith(40, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    // At the top the new row is written below the visible part, which is the case where the strip
    // has to tell of it.
    wnd.chatBrowser()->verticalScrollBar()->setValue(0);
    Orvan::RoomMsg msg;
    msg.room_id = room;
    msg.from_uid = seed.peer;
    msg.time = 1800000000000;
    msg.text = "新消息来了";
    msg = account.storeMessage(msg);
    emit QtOrvanClient::instance()->msgRecvedLatest_GrpRd(msg, Orvan::MsgReadStateMap());
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.paragraphsOf(msg.id) == 1; }, 5000));
    ChatMsgToolTip* strip = wnd.chatBrowser()->msgToolTip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->senderId(), seed.peer);
    // Only the start is compared, so a strip that shortens the end of the message still passes.
    EXPECT_TRUE(strip->shownText().startsWith(QStringLiteral("李娜：新消息"))) << strip->shownText().toStdString();
    EXPECT_EQ(wnd.chatBrowser()->verticalScrollBar()->value(), 0) << "the reader stays where he was";
}

TEST_F(BaseChatWndTest, AnInputOverTheLimitShowsTheTipAndKeepsTheText)
{
    const std::string room = roomWith(1, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    auto* input = wnd.findChild<ChatTextEdit*>();
    // One character more than the 5000 the tip names, so this is the shortest text to be refused.
    const QString text(5001, QChar(u'字'));
    input->setPlainText(text);
    QString tip;
    {
        // The driver has to exist before the click, as it reads and closes the popup when that
        // appears. The inner scope ends it before the results are checked.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* shown) {
            EXPECT_NE(qobject_cast<InputTipWnd*>(shown), nullptr);
            for (QLabel* label : shown->findChildren<QLabel*>())
                tip += label->text();
            shown->close();
        });
        ovtest::clickOn(wnd.findChild<QPushButton*>("btnSendMsg"));
        EXPECT_TRUE(driver.acted());
    }
    EXPECT_EQ(tip, QStringLiteral("发送消息内容超过5000字，请分条发送。"));
    EXPECT_EQ(input->toPlainText(), text);
    EXPECT_EQ(wnd.shownIds().size(), 1u);
    QApplication::processEvents();
    // The server's record belongs to the session shared with other tests. The run of four equal
    // characters occurs in no other test's text, so a hit could only come from this input.
    for (const auto& element : session->im().received())
        EXPECT_EQ(element.xml().find("字字字字"), std::string::npos) << "nothing of it is sent";
}

TEST_F(BaseChatWndTest, LoggedOutTheSendButtonShowsTipOneAndKeepsTheText)
{
    const std::string room = roomWith(1, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    // Changes the user object shared by the suite; TearDown brings it back online.
    User::instance(false)->slotEvent_offline(Orvan::OFFLINE_OTHER);
    auto* input = wnd.findChild<ChatTextEdit*>();
    input->setPlainText(QStringLiteral("hello"));
    ovtest::clickOn(wnd.findChild<QPushButton*>("btnSendMsg"));
    ASSERT_NE(wnd.tipBarWidget(), nullptr);
    EXPECT_EQ(wnd.tipBarWidget()->shownText(), QStringLiteral("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("hello"));
    EXPECT_EQ(wnd.shownIds().size(), 1u);
    // The bar's position is compared with the view's corner mapped into the window, and its width
    // with the view's, so it must cover the view's top edge from side to side.
    const QRect bar = wnd.tipBarWidget()->geometry();
    EXPECT_EQ(bar.topLeft(), wnd.chatBrowser()->mapTo(&wnd, QPoint(0, 0))) << "over the top of the view";
    EXPECT_EQ(bar.width(), wnd.chatBrowser()->width());
    ovtest::saveScreenshot(wnd.grab().toImage(), QStringLiteral("BaseChatWnd-offline-tip"));
}

TEST_F(BaseChatWndTest, SendingShowsTheOwnMessageAtOnceAndResetsTheInput)
{
    const std::string room = roomWith(2, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    auto* input = wnd.findChild<ChatTextEdit*>();
    input->setPlainText(QStringLiteral("hello"));
    ovtest::clickOn(wnd.findChild<QPushButton*>("btnSendMsg"));
    // Read straight after the click with no wait: the two stored messages and the new one must
    // already be shown. The server is given up to ten seconds further down.
    const std::vector<std::string> ids = wnd.shownIds();
    ASSERT_EQ(ids.size(), 3u);
    // The text is looked up in the store by the shown id, so the row belongs to a stored message
    // and is not just drawn.
    EXPECT_EQ(account.message(ids.back()).text, "hello");
    EXPECT_TRUE(input->toPlainText().isEmpty());
    EXPECT_TRUE(ovtest::waitFor(
        [] {
            for (const auto& element : session->im().received()) {
                if (element.xml().find("hello") != std::string::npos)
                    return true;
            }
            return false;
        },
        10000));
}

TEST_F(BaseChatWndTest, APartTheKindRefusesKeepsTheInput)
{
    const std::string room = roomWith(1, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    wnd.refuse = true;
    auto* input = wnd.findChild<ChatTextEdit*>();
    input->setPlainText(QStringLiteral("没发出去的话"));
    ovtest::clickOn(wnd.findChild<QPushButton*>("btnSendMsg"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("没发出去的话"));
    EXPECT_EQ(wnd.shownIds().size(), 1u);
}

// Text, a picture the kind refuses, text: both texts go out and leave the
// input; the picture stays, and the next send sends it alone.
TEST_F(BaseChatWndTest, OnlyThePartsNotSentStayInTheInput)
{
    const std::string room = roomWith(1, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    wnd.refusedKind = 6;
    auto* input = wnd.findChild<ChatTextEdit*>();
    input->setPlainText(QStringLiteral("第一段"));
    // Setting the plain text leaves the cursor at the start. Without this move the picture would
    // go in front of the first text, and the input would no longer be text, picture, text.
    input->moveCursor(QTextCursor::End);
    input->insertImage(
        QString::fromStdString(account.writePicture("refused-part", 40, 30, QColor("#64b5f6"))));
    input->insertPlainText(QStringLiteral("第二段"));
    auto* send = wnd.findChild<QPushButton*>("btnSendMsg");
    ovtest::clickOn(send);
    EXPECT_EQ(wnd.shownIds().size(), 3u) << "the stored one and the two texts";
    // An inline picture counts as one object replacement character in the plain text, so a single
    // such character means that both texts are gone and the picture is still there.
    EXPECT_EQ(input->toPlainText(), QString(QChar::ObjectReplacementCharacter)) << "only the picture stays";

    wnd.refusedKind = 0;
    ovtest::clickOn(send);
    // Three were shown before. A fourth, and not a sixth, shows that the texts already sent do not
    // go out again.
    EXPECT_EQ(wnd.shownIds().size(), 4u) << "the picture alone";
    EXPECT_TRUE(input->document()->isEmpty());
}

TEST_F(BaseChatWndTest, TheNewestMessageOfTheFirstPageArrivingIsSkippedOnce)
{
    const std::string room = roomWith(5, 2);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    ASSERT_EQ(wnd.shownIds().size(), 2u);
    const Orvan::RoomMsg newest = account.roomMessages(room, 1).front();
    QtOrvanClient* client = QtOrvanClient::instance();
    // The first page has already read this message from the store, so its announcement must not
    // add a second row.
    emit client->msgRecvedLatest_GrpRd(newest, Orvan::MsgReadStateMap());
    QApplication::processEvents();
    EXPECT_EQ(wnd.paragraphsOf(newest.id), 1);
    // The skip is used up by the first announcement. The same message announced again is written,
    // which gives two paragraphs for one id.
    emit client->msgRecvedLatest_GrpRd(newest, Orvan::MsgReadStateMap());
    EXPECT_TRUE(ovtest::waitFor([&] { return wnd.paragraphsOf(newest.id) == 2; }, 5000));

    Orvan::RoomMsg other = newest;
    other.room_id = "another-room";
    other.id = "elsewhere";
    emit client->msgRecvedLatest_GrpRd(other, Orvan::MsgReadStateMap());
    QApplication::processEvents();
    EXPECT_EQ(wnd.paragraphsOf("elsewhere"), 0) << "another room's message is not written";
}

// The core stores a batch and announces each message from its own thread
// while the window is being opened: the first page reads them from the
// store, and their announcements, queued meanwhile, write none of them again.
TEST_F(BaseChatWndTest, AWindowOpenedWhileThirtyArrivalsAreQueuedShowsThirtyRows)
{
    const std::string room = roomWith(10, 0);
    const uint32_t peer = IMBusinessMngr::GetSingleChatToUserId(room);
    // Built before the thread starts, so it is there to receive the signals, but not yet shown and
    // so without its first page.
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    std::vector<std::string> arrived;
    std::thread core([&] {
        for (int i = 0; i < 30; ++i) {
            Orvan::RoomMsg msg;
            msg.room_id = room;
            msg.from_uid = peer;
            msg.to_uid = kMe;
            // A text and a picture sent together share a millisecond.
            msg.time = 1790000000000 + 1000 * (i / 2);
            msg.text = "排队的消息 " + std::to_string(i);
            msg = account.storeMessage(msg);
            arrived.push_back(msg.id);
            emit QtOrvanClient::instance()->msgRecvedLatest_GrpRd(msg, Orvan::MsgReadStateMap());
        }
    });
    // Joining before show puts every announcement ahead of the first page and makes the list of
    // ids safe to read from this thread. No events are processed in between, so the announcements
    // are still queued.
    core.join();
    wnd.show();
    QApplication::processEvents();
    // The thirty arrivals fill the page of 30 by themselves, so the ten messages stored earlier
    // are not on it. The order must hold within the pairs of equal time too.
    EXPECT_EQ(wnd.shownIds(), arrived);
    int rows = 0;
    for (const std::string& id : arrived)
        rows += wnd.paragraphsOf(id);
    // Rows are counted per message. With all thirty ids present, a sum of 30 leaves one row for
    // each.
    EXPECT_EQ(rows, 30);
}

TEST_F(BaseChatWndTest, AMessageMentioningTheUserShowsTheMentionBar)
{
    const std::string room = roomWith(1, 0);
    TestChatWnd wnd(room, Orvan::ROOM_TYPE_CHAT);
    wnd.show();
    Orvan::RoomMsg msg;
    msg.id = "mention-1";
    msg.room_id = room;
    msg.from_uid = seed.peer;
    msg.time = 1700000000000;
    msg.text = "@周明 看一下";
    // The bar depends on this list holding the signed-in user's id; the name in the text is what
    // the bar shows.
    msg.at_uids = {kMe};
    msg = account.storeMessage(msg);
    emit QtOrvanClient::instance()->msgRecvedLatest_GrpRd(msg, Orvan::MsgReadStateMap());
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.mentionBarWidget() != nullptr; }, 5000));
    EXPECT_EQ(wnd.mentionBarWidget()->shownText(), QStringLiteral("[有人@你]  李娜  :  @周明 看一下"));
    QTest::qWait(500);
    ovtest::saveScreenshot(wnd.grab().toImage(), QStringLiteral("BaseChatWnd-mention"));
}

TEST_F(BaseChatWndTest, TheOpenersCreateOneWindowPerRoomAndTheWindowLeavesTheRegistryWhenDestroyed)
{
    const std::string room = roomWith(1, 0);
    int created = 0;
    // The factory counts its calls, which shows whether the second request built a window or found
    // the first one. The return type is spelled out because the lambda would otherwise return the
    // derived pointer.
    auto create = [&]() -> BaseWnd* {
        ++created;
        return new TestChatWnd(room, Orvan::ROOM_TYPE_CHAT);
    };
    QPointer<QWidget> first = ConversationOpeners::showChatWnd(room, create);
    ASSERT_TRUE(first);
    EXPECT_EQ(ConversationOpeners::showChatWnd(room, create), first.data());
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(first->isVisible());
    ConversationOpeners openers;
    EXPECT_EQ(openers.chatWndOfRoom(room), first.data());
    // The test takes ownership here, and the reset deletes the window at once rather than through
    // the event loop. Both lookups below must therefore fail without any wait.
    std::unique_ptr<QWidget> gone(first.data());
    gone.reset();
    EXPECT_EQ(findChatWnd(room), nullptr);
    EXPECT_EQ(openers.chatWndOfRoom(room), nullptr);
}

struct DragCase {
    const char* name;
    Orvan::ROOM_TYPE room;
    bool folder;
    bool file;
    bool accepted;
};

class DragTest : public BaseChatWndTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, AcceptsFilesAndInASingleChatFolders)
{
    const DragCase& c = GetParam();
    ovtest::TempDir dir;
    // The missing path is in the list of every case, so a path that does not exist must neither be
    // accepted nor spoil a valid one beside it.
    QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(dir.path()) + "/missing.txt")};
    if (c.folder)
        urls << QUrl::fromLocalFile(QString::fromStdString(dir.path()));
    if (c.file) {
        const QString path = QString::fromStdString(dir.path()) + "/a.txt";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        urls << QUrl::fromLocalFile(path);
    }
    // The single room's id is used for the group cases too; the cases differ in the room type
    // passed next to it.
    TestChatWnd wnd(seed.single, c.room);
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so an accepted event can only be the handler's doing.
    event.ignore();
    wnd.dragEnterEvent(&event);
    EXPECT_EQ(event.isAccepted(), c.accepted);
}

// A group refuses a folder alone but accepts the same folder together with a file, so one
// acceptable path is enough for the whole drop.
INSTANTIATE_TEST_SUITE_P(Drops, DragTest,
                         ::testing::Values(DragCase{"FolderOverSingleChat", Orvan::ROOM_TYPE_CHAT, true, false, true},
                                           DragCase{"FolderOverGroup", Orvan::ROOM_TYPE_GROUPCHAT, true, false, false},
                                           DragCase{"FileOverGroup", Orvan::ROOM_TYPE_GROUPCHAT, true, true, true},
                                           DragCase{"NothingExisting", Orvan::ROOM_TYPE_CHAT, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BaseChatWndTest, ARecalledMessageOfTheRoomBecomesItsTipInSingleAndGroupChatsOnly)
{
    const std::string room = roomWith(3, 0);
    const std::string recalled = account.roomMessages(room, 1).front().id;
    QtOrvanClient* client = QtOrvanClient::instance();
    // Both kinds open the same room and message. The first pass must leave the message as it was,
    // and the assertion on its row in the second pass relies on that.
    for (Orvan::ROOM_TYPE type : {Orvan::ROOM_TYPE_MYDEVICE, Orvan::ROOM_TYPE_CHAT}) {
        SCOPED_TRACE(type);
        TestChatWnd wnd(room, type);
        wnd.show();
        ASSERT_TRUE(wnd.chatBrowser()->actions()) << "the view carries the message actions";
        ASSERT_EQ(wnd.paragraphsOf(recalled), 1);
        // The same message id under another room comes first. A window that ignored the room id
        // would already turn the message into a tip in the device chat.
        emit client->msgCallback("another-room", recalled, kMe + 100);
        emit client->msgCallback(room, recalled, kMe + 100);
        QApplication::processEvents();
        const bool chat = type == Orvan::ROOM_TYPE_CHAT;
        EXPECT_EQ(wnd.paragraphsOf(recalled), chat ? 0 : 1);
        // In the single chat the tip takes the place of the row, one gone and one added. The
        // device chat keeps its row and gets no tip.
        EXPECT_EQ(wnd.blocksOfKind(TxTipBlock), chat ? 1 : 0);
    }
}

} // namespace

} // namespace base_chat_wnd_test
