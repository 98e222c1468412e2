// The chat with the user's own devices ("我的手机") with a signed-in account
// and the IM server: one window per process opened through the conversation
// openers, send results without read labels, refused kinds, dropped files
// sent through the file server, the avatar rule, and a message of another
// view sent to the phone through its context menu.
#include "client/conversation/DeviceChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"
#include "testing/xmpp/XmlElement.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <set>

namespace device_chat_wnd_test {

namespace {

// Installed during static initialisation, so it exists before the suite's set-up signs in through
// it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60408;
// Round trips through the loopback servers on a loaded machine.
const int kWaitMs = 30000;

// Account and seeded rooms are shared by the whole suite, so messages pile up in the devices room
// from test to test. The tests therefore compare ids from before and after an action instead of
// expecting fixed totals.
class DeviceChatWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        // Seeding follows the sign-in because it works on the signed-in account; a failed sign-in
        // leaves the function here and seed stays empty.
        ASSERT_TRUE(account.signIn(*session, "13600006408", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Takes over the User singleton and deletes it when the scope ends, so it is still alive
        // while signOut() runs.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    void SetUp() override
    {
        // The answerer is shared by the process; the file test reads the first question asked, so
        // nothing may be left from an earlier test.
        MsgBoxAnswerer::instance().clear();
        // The openers object is a member of this fixture and dies with it. The previous one is
        // kept so that TearDown can put it back before the global pointer would dangle.
        m_previous = setChatOpeners(&openers);
    }
    void TearDown() override
    {
        // Undoes the refusal test's switch here and not in its body, so it also happens when an
        // assertion ends that test early.
        session->im().setAckMessages(true);
        setChatOpeners(m_previous);
        // The window is a process-wide single instance. Waiting until the QPointer is cleared
        // makes sure the next test does not get the window of this one.
        if (QPointer<DeviceChatWnd> wnd = DeviceChatWnd::instance(false)) {
            wnd->close();
            EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, kWaitMs));
        }
    }

    // Opens through the global opener function, as a request from the program does. The check here
    // does not stop the test and the result may be null, so callers assert on it before use.
    static DeviceChatWnd* open()
    {
        openDeviceChat();
        DeviceChatWnd* wnd = DeviceChatWnd::instance(false);
        EXPECT_TRUE(wnd && wnd->isVisible());
        return wnd;
    }
    static TxBlockData* blockOf(const DeviceChatWnd& wnd, const std::string& msgId)
    {
        return blockOf(*wnd.chatBrowser(), msgId);
    }
    // Walks the document's text blocks and compares the message id in their user data. The kind is
    // checked first, so blocks that are not messages are skipped. The cast relies on the view
    // attaching nothing but TxBlockData. Returns null when there is no match; the data belongs to
    // the text block and must not be deleted or kept beyond it.
    static TxBlockData* blockOf(const ChatBrowser& view, const std::string& msgId)
    {
        QTextDocument* document = view.document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            if (data && isMsgBlockKind(data->kind) && data->msgId == msgId)
                return data;
        }
        return nullptr;
    }
    // The one message stored in the devices room since the ids before.
    static Orvan::RoomMsg newMessage(const std::set<std::string>& before)
    {
        std::vector<Orvan::RoomMsg> added;
        for (const Orvan::RoomMsg& msg : account.roomMessages(seed.devices)) {
            if (!before.count(msg.id))
                added.push_back(msg);
        }
        // A count other than one marks the test as failed but does not stop it; the return value
        // is then the first new message or an empty one, so callers still have an object to read.
        EXPECT_EQ(1u, added.size());
        return added.empty() ? Orvan::RoomMsg() : added.front();
    }
    // A snapshot for newMessage(), to be taken before the action under test; taken later, it would
    // already contain the new message.
    static std::set<std::string> storedIds()
    {
        std::set<std::string> ids;
        for (const Orvan::RoomMsg& msg : account.roomMessages(seed.devices))
            ids.insert(msg.id);
        return ids;
    }
    // Types the text and presses the send button; answers the new message.
    static std::string send(DeviceChatWnd& wnd, const QString& text)
    {
        // The store is read right after the click without waiting, so this relies on the send
        // button writing the message to the store before click() returns. The server's answer
        // comes later and is awaited by the tests that need it.
        const std::set<std::string> before = storedIds();
        auto* input = wnd.findChild<ChatTextEdit*>();
        EXPECT_TRUE(input);
        input->insertPlainText(text);
        wnd.findChild<QPushButton*>(QStringLiteral("btnSendMsg"))->click();
        return newMessage(before).id;
    }

    // Static because SetUpTestSuite fills them once, before a fixture object exists.
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ConversationOpeners openers;

private:
    IChatOpeners* m_previous = nullptr;
};

ovtest::ChatAccount DeviceChatWndTest::account;
ovtest::ChatAccount::Seed DeviceChatWndTest::seed;

TEST_F(DeviceChatWndTest, TwoRequestsGiveOneWindowAndAfterItClosesANewOne)
{
    // A QPointer and not a raw pointer, since it turns null when the window is destroyed, which is
    // what the wait after close() looks for.
    QPointer<DeviceChatWnd> first = open();
    ASSERT_TRUE(first);
    openDeviceChat();
    EXPECT_EQ(first.data(), DeviceChatWnd::instance(false));
    EXPECT_EQ(first.data(), chatWndOfRoom(seed.devices));
    EXPECT_EQ(QStringLiteral("我的手机"), first->windowTitle());
    EXPECT_EQ(Orvan::ROOM_TYPE_MYDEVICE, first->chatRoomType());
    QApplication::processEvents();
    ovtest::saveScreenshot(first->grab().toImage(), QStringLiteral("DeviceChatWnd"));

    first->close();
    ASSERT_TRUE(ovtest::waitFor([&] { return first.isNull(); }, kWaitMs)) << "closing destroys it";
    EXPECT_EQ(nullptr, DeviceChatWnd::instance(false));
    // Closing must also drop the window from the lookup by room, or a later lookup would return a
    // destroyed window.
    EXPECT_EQ(nullptr, chatWndOfRoom(seed.devices));
    EXPECT_TRUE(open()) << "a new one";
}

TEST_F(DeviceChatWndTest, TheToolBarSendsFilesAndCardsAndHidesTheHistoryButton)
{
    DeviceChatWnd* wnd = open();
    ASSERT_TRUE(wnd);
    for (const char* name : {"btnFace", "btnPic", "btnSendFile", "btnSendCard", "btnScrnShot"}) {
        auto* button = wnd->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
    auto* history = wnd->findChild<QPushButton*>(QStringLiteral("btnMsg"));
    // The button has to exist and be hidden; a missing one would fail here instead of passing as
    // not visible.
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->isVisible());
}

TEST_F(DeviceChatWndTest, ASentMessageEndsSentWithoutReadLabelAndARefusedOneFailed)
{
    DeviceChatWnd* wnd = open();
    ASSERT_TRUE(wnd);
    // Connected before the send, so a fast answer cannot be missed.
    ovtest::CoreSignalSpy results(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult);
    const std::string sent = send(*wnd, QStringLiteral("发到手机"));
    ASSERT_TRUE(blockOf(*wnd, sent));
    ASSERT_TRUE(ovtest::waitFor([&] { return !results.isEmpty(); }, kWaitMs)) << "the server acknowledged it";
    // Gives the window a turn to handle the result that the spy has just recorded.
    QApplication::processEvents();
    EXPECT_EQ(TxBlockData::MarkNone, blockOf(*wnd, sent)->readState) << "sent, no read label";

    // With acknowledgements off the server stays silent, so the message remains open until the
    // test injects the refusal itself.
    session->im().setAckMessages(false);
    const std::string refused = send(*wnd, QStringLiteral("这条会失败"));
    ovtest::XmlElement request;
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            // The server's list still holds earlier messages, so the right one is found by its id
            // and copied. A non-empty element name then tells the wait that it was found.
            for (const ovtest::XmlElement& message : session->im().receivedNamed("message")) {
                if (message.attr("id") == refused)
                    request = message;
            }
            return !request.name.empty();
        },
        kWaitMs));
    // The error is built from the captured request, so that it answers that message; the window
    // must then turn exactly this block to failed.
    session->im().inject(session->im().errorTo(request, 403, "forbidden"));
    EXPECT_TRUE(ovtest::waitFor([&] { return blockOf(*wnd, refused)->readState == TxBlockData::MarkFailed; },
                                kWaitMs));
    EXPECT_EQ(TxBlockData::MarkNone, blockOf(*wnd, sent)->readState) << "only the refused one";

    const size_t before = storedIds().size();
    // A failure for an id this window does show, but reported for the single chat's room. If
    // results were matched by message id alone, the sent message would now turn to failed.
    emit QtOrvanClient::instance()->msgSendResult(seed.single, sent, false, Orvan::REQUEST_ERR);
    QApplication::processEvents();
    EXPECT_EQ(TxBlockData::MarkNone, blockOf(*wnd, sent)->readState) << "another room's result";

    std::string id;
    uint64_t time = 0;
    // Kind 10 is refused by the window itself: the call returns false and the store count stays
    // the same.
    EXPECT_FALSE(wnd->sendMessage(10, QStringLiteral("提醒"), id, time)) << "no reminders here";
    EXPECT_EQ(before, storedIds().size());
}

TEST_F(DeviceChatWndTest, ADroppedFileGoesThroughTheFileServerAsAFileBlock)
{
    DeviceChatWnd* wnd = open();
    ASSERT_TRUE(wnd);
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("周报.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("本周完成的工作");
    // Closed before the drop, so that the content is on disk when the upload reads it.
    file.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    // The events keep a pointer to the mime data, which therefore has to outlive both. Enter comes
    // before drop, in the order of a real drag, and sendEvent() handles each one before it
    // returns.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &enter);
    EXPECT_TRUE(enter.isAccepted());
    const std::set<std::string> before = storedIds();
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &drop);

    const Orvan::RoomMsg stored = newMessage(before);
    EXPECT_EQ(5, stored.type);
    // The dynamic cast checks that the message became a file block and not a text block that
    // happens to carry the id.
    auto* block = dynamic_cast<TxBlockFileData*>(blockOf(*wnd, stored.id));
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->isOffline);
    EXPECT_EQ(path, block->path);
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("DeviceChatWnd-file"));
    // The answer is set before close(), because closing during a transfer asks whether to go on.
    // The test does not wait for the upload first, as the question concerns a transfer still under
    // way.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    QPointer<DeviceChatWnd> closing = wnd;
    wnd->close();
    EXPECT_TRUE(ovtest::waitFor([&] { return closing.isNull(); }, kWaitMs));
    // value(0) yields a default entry when nothing was asked, so a missing question fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(QStringLiteral("如果关闭窗口，将会终止文件传输。是否关闭窗口？"),
              MsgBoxAnswerer::instance().asked().value(0).text)
        << "the upload under way is stopped with the window";
}

TEST_F(DeviceChatWndTest, OnlyTheOwnAvatarOpensACard)
{
    ovtest::ProfileCardRecorder cards;
    DeviceChatWnd* wnd = open();
    ASSERT_TRUE(wnd);
    const std::string own = send(*wnd, QStringLiteral("自己的"));
    ChatBrowser* view = wnd->chatBrowser();
    const Orvan::RoomMsg fromPhone = account.message(seed.fromDevice);
    ChatMsgItem phone(Orvan::ROOM_TYPE_MYDEVICE, &fromPhone);
    // Inserted by hand, since this message comes from the seed and was not sent through the
    // window.
    view->insertMsg(phone);
    view->scrollToBottom();
    // Renders the view after the scroll, before the positions of the avatar buttons are used for
    // the clicks.
    view->grab();
    ovtest::ViewMouse mouse(*view);
    // The other device's avatar is clicked first: the list is still empty afterwards, so the
    // single card recorded later can only come from the own avatar.
    mouse.click(mouse.onButton(blockOf(*wnd, seed.fromDevice)->avatarButton, false));
    EXPECT_TRUE(cards.cards.empty()) << "the other device's avatar";
    mouse.click(mouse.onButton(blockOf(*wnd, own)->avatarButton, false));
    ASSERT_EQ(1u, cards.cards.size());
    EXPECT_EQ(kMe, cards.cards[0].uid);
}

TEST_F(DeviceChatWndTest, SendingAMessageToThePhoneOpensTheWindowWithIt)
{
    // The menu entry has to open the window itself, so none may be there beforehand.
    ASSERT_EQ(nullptr, DeviceChatWnd::instance(false));
    ChatBrowser view;
    view.setActions(new ChatBrowserActions(&view));
    view.resize(480, 320);
    view.show();
    const Orvan::RoomMsg received = account.message(seed.received);
    // The message is shown as part of an ordinary chat, in a view that has nothing to do with the
    // device window.
    ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &received);
    view.insertMsg(item);
    view.grab();
    const QPoint at = blockOf(view, seed.received)->rect.center();
    ovtest::ViewMouse(view).move(at);
    const std::set<std::string> before = storedIds();
    // The menu is owned here and must live until the action has been triggered, as its actions go
    // with it.
    const std::unique_ptr<Menu> menu = view.actions()->contextMenu(at);
    QAction* send = nullptr;
    // Picks the entry by its text; without a match the pointer stays null and the assertion below
    // stops the test.
    for (QAction* action : menu->actions())
        send = action->text() == QStringLiteral("发送到手机") ? action : send;
    ASSERT_TRUE(send && send->isEnabled());
    send->trigger();

    DeviceChatWnd* wnd = DeviceChatWnd::instance(false);
    ASSERT_TRUE(wnd && wnd->isVisible());
    // The text is the same but the id is new, so the phone gets a message of its own and not the
    // received one moved over.
    const Orvan::RoomMsg sent = newMessage(before);
    EXPECT_EQ(received.text, sent.text);
    EXPECT_TRUE(blockOf(*wnd, sent.id)) << "written into the device window";
}

} // namespace

} // namespace device_chat_wnd_test
