// The group chat window over a signed-in account, opened through the
// production openers: titles and counts from the members, the mention-all
// limit, the creation result answered by the IM server, member changes as the
// core reports them, the refusals after a removal, the own leave and the read
// statistics opened from a read label.
#include "client/conversation/GroupChatWnd.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/MembListModel.h"
#include "client/contacts/RoomMemb.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/ChatInformBar.h"
#include "client/conversation/ConversationOpeners.h"
#include "client/conversation/GrpReadStatWnd.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/pickers/ContactPickerWnd.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/TempDir.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/QStringPrint.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QApplication>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>

namespace group_chat_wnd_test {

namespace {

// Runs during static initialisation, before main starts the tests; the fixture later signs in and
// out through this pointer.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60281;

QtOrvanClient* client()
{
    return QtOrvanClient::instance();
}

// Account, server session and models are set up once and shared by the whole suite, so what a test
// stores or sends is still there for the next one. Tests therefore make rooms under node names of
// their own and compare request counts with a count taken just before the step.
class GroupChatWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        // A failed ASSERT returns from this function at once, so the seeding below is skipped when
        // the sign-in fails.
        ASSERT_TRUE(account.signIn(*session, "13600006281", kMe, "周明"));
        seed = account.seedStandard();
        FriendModel::instance(true);
        SessionModel::instance(true);
        std::vector<std::pair<uint32_t, std::string>> many;
        // Gives 成员100 to 成员159 for the uids 61281 to 61340. Starting at 100 keeps the numbers
        // three digits wide, so sorting by name and by uid gives the same order.
        for (uint32_t i = 0; i < 60; ++i)
            many.emplace_back(kFirstExtra + i, "成员" + std::to_string(100 + i));
        account.addUsers(many);
        // A message box that no test has scripted counts as a failure. A test has to queue one
        // setNextAnswer for each box it expects, before the step that opens it.
        MsgBoxAnswerer::instance().arm(2, [](const MsgBoxAnswerer::Question& q) {
            ADD_FAILURE() << "unscripted box: " << q.text.toStdString();
        });
    }
    static void TearDownTestSuite()
    {
        delete FriendModel::instance(false);
        // The pointer lives until the end of the function, so the User object is deleted only
        // after signOut has returned.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }
    // The openers are a member of the fixture and thus new for each test; the ones replaced are
    // kept for TearDown.
    void SetUp() override { previous = setChatOpeners(&openers); }
    void TearDown() override
    {
        // The windows are collected before the first is deleted, because deleting changes the list
        // of top-level widgets. The QPointer turns null if a window goes together with an earlier
        // one, and deleting null does nothing.
        QList<QPointer<GroupChatWnd>> open;
        for (QWidget* wnd : QApplication::topLevelWidgets())
            if (auto* group = qobject_cast<GroupChatWnd*>(wnd))
                open << group;
        for (const QPointer<GroupChatWnd>& wnd : open)
            delete wnd.data();
        // Has to happen before the fixture is destroyed: openers is its member, and the registered
        // pointer would dangle.
        setChatOpeners(previous);
        MsgBoxAnswerer::instance().clear();
        // The User is shared by the suite, and some tests put it offline; this brings it back
        // online for the next one.
        if (User* user = User::instance(false))
            user->slotEvent_login(0);
    }

    // A group room with these other members (the user too) and no name of its own.
    static std::string room(const std::string& node, const std::vector<uint32_t>& others,
                            const std::string& name = std::string())
    {
        // The node makes the id, for example two-60281@ and the conference domain. The same node
        // gives the same id again, so each room needs its own.
        const std::string id = node + "-" + std::to_string(kMe) + "@" + IMDomain::Conference();
        account.addRoom(id, name, Orvan::ROOM_TYPE_GROUPCHAT, others);
        return id;
    }
    // The uids ascend from kFirstExtra, which lets the mention test compare them with sorted lists
    // directly. Only the first 60 have a name, so count should not go above that.
    static std::vector<uint32_t> extras(uint32_t count)
    {
        std::vector<uint32_t> uids;
        for (uint32_t i = 0; i < count; ++i)
            uids.push_back(kFirstExtra + i);
        return uids;
    }
    // With hasName left at 0 the title follows the members; with 1 the given name stands. A
    // missing window is reported by EXPECT only, so the caller still gets the null pointer.
    GroupChatWnd* open(const std::string& roomId, const QString& name = QString(), int hasName = 0)
    {
        openers.openGroupChat(roomId, name, hasName);
        // Looked up in the registry by room id, so each test that opens a window also checks that
        // it was registered under that id.
        auto* wnd = qobject_cast<GroupChatWnd*>(findChatWnd(roomId));
        EXPECT_NE(wnd, nullptr);
        return wnd;
    }
    // Runs the queued connections of the core bridge.
    static void settle() { QTest::qWait(1); }

    // The label has to exist under this object name; the result of the search is used without a
    // check.
    static QString labelText(QWidget* wnd, const char* name) { return wnd->findChild<QLabel*>(name)->text(); }
    static bool taskAtShown(GroupChatWnd* wnd)
    {
        // isVisibleTo tells whether the button would show with the window, so the answer doesn't
        // depend on the window itself being on screen.
        return wnd->findChild<QPushButton*>("btnTaskAt")->isVisibleTo(wnd);
    }
    static QString viewText(GroupChatWnd* wnd) { return wnd->chatBrowser()->toPlainText(); }
    static bool tipShown(GroupChatWnd* wnd, int kind, const QString& text)
    {
        // Kind and full text must both match, and a window that has no tip bar yet counts as
        // showing no tip.
        ChatInformBar* bar = wnd->tipBarWidget();
        return bar && bar->entries().contains(qMakePair(kind, text));
    }
    static QAction* action(QWidget* wnd, const QString& text)
    {
        // Searches the menus owned by the window without opening them, so a test can trigger an
        // entry directly. The first match wins; null means that no menu has the text.
        for (QMenu* menu : wnd->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (a->text() == text)
                    return a;
        return nullptr;
    }
    // The window of a room still being created, if any.
    static GroupChatWnd* creating()
    {
        // An empty room id marks a window whose creation has no result yet. The first one found is
        // returned, so a test should have only one such window at a time.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* wnd = qobject_cast<GroupChatWnd*>(top); wnd && wnd->chatRoomId().empty())
                return wnd;
        return nullptr;
    }
    // The names of the window's buttons that report a click while act runs.
    template <typename Act> static QStringList pressedButtons(QWidget* wnd, Act act)
    {
        // The handlers write into this local list, so they must be disconnected before the
        // function returns. A window that survives the call would otherwise write into a dead
        // object at its next click.
        QStringList pressed;
        std::vector<QMetaObject::Connection> spies;
        for (QPushButton* button : wnd->findChildren<QPushButton*>())
            spies.push_back(QObject::connect(button, &QPushButton::clicked,
                                             [&pressed, button] { pressed << button->objectName(); }));
        act();
        // Lets queued events run while the handlers are still connected, so a click that comes
        // late is counted too.
        settle();
        for (const QMetaObject::Connection& spy : spies)
            QObject::disconnect(spy);
        return pressed;
    }
    // Goes through the input box and the send button as a user would, so the window's own checks
    // before sending are part of the test.
    static void typeAndSend(GroupChatWnd* wnd, const QString& text)
    {
        auto* input = wnd->findChild<ChatTextEdit*>();
        input->setFocus();
        QTest::keyClicks(input, text);
        ovtest::clickOn(wnd->findChild<QPushButton*>("btnSendMsg"));
    }

    static constexpr uint32_t kFirstExtra = kMe + 1000;
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ConversationOpeners openers;
    IChatOpeners* previous = nullptr;
};

ovtest::ChatAccount GroupChatWndTest::account;
ovtest::ChatAccount::Seed GroupChatWndTest::seed;

TEST_F(GroupChatWndTest, anUnnamedRoomIsTitledByItsFirstThreeMembersAndCountsThem)
{
    // The seeded members come in the order 李娜, 王磊, 刘洋, 陈静, 赵强; the tests pick them by index.
    const uint32_t liNa = seed.members[0], wangLei = seed.members[1], liuYang = seed.members[2];
    const std::string two = room("two", {liNa});
    const std::string four = room("four", {liNa, wangLei, liuYang});
    // Puts the room into the recent list before its window opens. Without this row there would be
    // nothing to check after the member has left.
    SessionModel::instance(false)->updateSession(four, Orvan::ROOM_TYPE_GROUPCHAT, liNa, 1, "在吗", 1,
                                                 "m-four", {}, {});

    GroupChatWnd* small = open(two);
    // The names stand in pinyin order (Li, Liu, Wang, Zhou), not in the order given to room(), and
    // the user is listed like the others.
    EXPECT_EQ(small->windowTitle(), QStringLiteral("李娜,周明"));
    EXPECT_EQ(labelText(small, "labelRoomNum"), QStringLiteral("群成员：2"));

    GroupChatWnd* wnd = open(four);
    // Four members: the first three are named, and 周明, last in the order, gives way to the dots.
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("李娜,刘洋,王磊..."));
    EXPECT_EQ(wnd->findChild<QPushButton*>("btnTitle")->text(), QStringLiteral("李娜,刘洋,王磊..."));
    EXPECT_EQ(labelText(wnd, "labelRoomNum"), QStringLiteral("群成员：4"));
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("GroupChatWnd"));

    // A member leaves: the title and the recent list's row follow.
    account.addRoom(four, "", Orvan::ROOM_TYPE_GROUPCHAT, {liNa, liuYang});
    // The stored room was changed first, so a list read again on this signal would agree with it.
    // The actor is the removed member himself, which makes the tip say that he left.
    emit client()->roomMemberChanged(Orvan::DATA_REMOVED, four, {wangLei}, wangLei, Orvan::OK);
    settle();
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("王磊退出了群聊")));
    // Three members are left, so 周明 moves into the title and the dots go.
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("李娜,刘洋,周明"));
    EXPECT_EQ(labelText(wnd, "labelRoomNum"), QStringLiteral("群成员：3"));
    ASSERT_NE(SessionModel::instance(false)->findSession(four), nullptr);
    EXPECT_EQ(SessionModel::instance(false)->findSession(four)->name, QStringLiteral("李娜,刘洋,周明"));

    // A friend's new name shows in the list and the title.
    Orvan::FriendInfo renamed;
    // Only uid and name are filled in: the uid finds the member, the name replaces the one shown.
    renamed.uid = liNa;
    renamed.name = "李娜娜";
    emit client()->friendChanged(Orvan::DATA_CHANGED, renamed, false);
    settle();
    // The new name has to reach the title without any change of the members.
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("李娜娜,刘洋,周明"));
}

// Opened from the recent list, the window shows the unread messages and the
// row's count goes; opened again, nothing is marked a second time.
TEST_F(GroupChatWndTest, openingTheRoomReadsItsUnreadMessagesThenMarksItsRowRead)
{
    const uint32_t liNa = seed.members[0];
    const std::string id = room("unread", {liNa, seed.members[1]});
    account.addMessage(id, liNa, 1, "午饭吃什么？", 0);
    SessionModel* sessions = SessionModel::instance(false);
    // The row is built from the stored message and its unread count is then refreshed. Without the
    // count of 1 checked here, the 0 after opening would prove nothing.
    ASSERT_TRUE(sessions->reloadRoomSession(id));
    sessions->refreshUnread(id);
    ASSERT_EQ(sessions->findSession(id)->unreadCount, 1);

    GroupChatWnd* wnd = open(id);
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("午饭吃什么？")));
    // The only message is unread, so there is no history that the divider could close off.
    EXPECT_FALSE(viewText(wnd).contains(QStringLiteral("以上是历史消息")));
    EXPECT_EQ(sessions->findSession(id)->unreadCount, 0);
}

TEST_F(GroupChatWndTest, aNamedRoomKeepsItsTitleThroughMemberChangesAndRenames)
{
    const std::string named = room("named", {seed.members[0], seed.members[1]}, "项目组");
    // The last argument says that the room has a name of its own; it is what keeps the member
    // names out of the title below.
    GroupChatWnd* wnd = open(named, QStringLiteral("项目组"), 1);
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("项目组"));

    // A single added member is taken from the signal alone: the stored room is not touched, yet
    // the count goes from 3 to 4. Actor 0 stands for the user, hence 您邀请 in the tip.
    emit client()->roomMemberChanged(Orvan::DATA_ADDED, named, {seed.members[3]}, 0, Orvan::OK);
    Orvan::FriendInfo renamed;
    renamed.uid = seed.members[0];
    renamed.name = "娜娜";
    emit client()->friendChanged(Orvan::DATA_CHANGED, renamed, false);
    settle();
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("您邀请陈静加入了群聊")));
    EXPECT_EQ(labelText(wnd, "labelRoomNum"), QStringLiteral("群成员：4"));
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("项目组"));

    // An unnamed room renamed with an empty name counts as named from then on.
    const std::string unnamed = room("unnamed", {seed.members[0]});
    GroupChatWnd* other = open(unnamed);
    // Kept to show that neither the empty name nor the next member changes the title.
    const QString before = other->windowTitle();
    emit client()->roomNameChanged(unnamed, "", seed.members[0]);
    settle();
    EXPECT_TRUE(viewText(other).contains(QStringLiteral("李娜修改了群聊名称")));
    // In an unnamed room a third member would join the names in the title. That it stays the same
    // shows that the rename, though empty, ended the titling by members.
    emit client()->roomMemberChanged(Orvan::DATA_ADDED, unnamed, {seed.members[4]}, seed.members[0],
                                     Orvan::OK);
    settle();
    EXPECT_TRUE(viewText(other).contains(QStringLiteral("李娜邀请赵强加入了群聊")));
    EXPECT_EQ(other->windowTitle(), before);

    // A real name replaces the title at once, and actor 0 again makes the user the one who
    // renamed.
    emit client()->roomNameChanged(unnamed, "新名字", 0);
    settle();
    EXPECT_EQ(other->windowTitle(), QStringLiteral("新名字"));
    EXPECT_TRUE(viewText(other).contains(QStringLiteral("您修改了群聊名称")));
}

TEST_F(GroupChatWndTest, renamingInTheTitleSendsTheTrimmedNameOfAtMostTwentyCharacters)
{
    const std::string id = room("rename", {seed.members[0]}, "旧名字");
    GroupChatWnd* wnd = open(id, QStringLiteral("旧名字"), 1);
    auto* stack = wnd->findChild<QStackedWidget*>("stackedWidget");
    auto* edit = wnd->findChild<QLineEdit*>("editRoomName");
    // Counts the rename requests that reached the server. Requests of other methods come under the
    // same element name, so the method is checked as well.
    auto updates = [] {
        size_t count = 0;
        for (const ovtest::XmlElement& iq : session->im().receivedNamed("iq", "room"))
            count += iq.find("action") && iq.find("action")->attr("method") == "update" ? 1 : 0;
        return count;
    };

    // Empty, blank and unchanged names send nothing. The 25 characters of the last row are cut to
    // 20 by the field and then sent.
    const struct {
        QString typed;
        bool sends;
    } rows[] = {{QString(), false},
                {QStringLiteral("   "), false},
                {QStringLiteral("旧名字"), false},
                {QString(25, QLatin1Char('x')), true}};
    for (const auto& row : rows) {
        const size_t before = updates();
        ovtest::clickOn(wnd->findChild<QPushButton*>("btnTitle"));
        ASSERT_EQ(stack->currentIndex(), 1);
        // The box starts from the room's current name each time, so nothing typed in an earlier
        // row is left in it.
        EXPECT_EQ(edit->text(), wnd->roomName());
        edit->clear();
        edit->insert(row.typed); // as typed: the field's limit applies
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(stack->currentIndex(), 0);
        if (!row.sends) {
            // Nothing is expected here, so there is no request to wait for; pending events run
            // once and the count must be the same.
            settle();
            EXPECT_EQ(updates(), before) << row.typed.toStdString();
            continue;
        }
        // The request reaches the server some time after the key press, so the count is polled
        // before the content is read.
        ASSERT_TRUE(ovtest::waitFor([&] { return updates() > before; }, 5000));
        // The count has just gone up, so the last request in the list is the one this row caused.
        const std::vector<ovtest::XmlElement> sent = session->im().receivedNamed("iq", "room");
        const ovtest::XmlElement* name = sent.back().find("action/name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text, std::string(20, 'x'));
    }
}

// As a user does it: a click on the title of a window in the background, the
// window comes to the front, then typing and Enter, Esc or a click elsewhere.
TEST_F(GroupChatWndTest, theTitlesRenameBoxTakesTheTypingAndEndsOnEnterEscOrAClickElsewhere)
{
    const std::string id = room("retitle", {seed.members[0]}, "旧名字");
    GroupChatWnd* wnd = open(id, QStringLiteral("旧名字"), 1);
    auto* stack = wnd->findChild<QStackedWidget*>("stackedWidget");
    auto* edit = wnd->findChild<QLineEdit*>("editRoomName");
    auto* input = wnd->findChild<ChatTextEdit*>();
    ASSERT_TRUE(stack && edit && input);
    // A second window, needed to take the activation away so that the chat window is in the
    // background when its title is clicked.
    QWidget other;
    other.show();
    // Collects the names in the order in which the server received them, so the end of the test
    // can tell what was sent and also what was not.
    auto sentNames = [] {
        QStringList names;
        for (const ovtest::XmlElement& iq : session->im().receivedNamed("iq", "room")) {
            const ovtest::XmlElement* action = iq.find("action");
            const ovtest::XmlElement* name = iq.find("action/name");
            if (action && name && action->attr("method") == "update")
                names << QString::fromStdString(name->text);
        }
        return names;
    };
    // The order matters: the other window is active, the click opens the box, and only then does
    // the chat window become active. That activation must neither close the box nor move the focus
    // from the field to the message input.
    auto openRenameBox = [&] {
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        ovtest::clickOn(wnd->findChild<QPushButton*>("btnTitle"));
        // The click brings the window to the front after it opened the box.
        wnd->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(wnd));
        EXPECT_EQ(stack->currentIndex(), 1);
        EXPECT_EQ(QApplication::focusWidget(), edit);
    };
    // Keys go to the native window and not to the field, so Qt delivers them to whatever has the
    // focus. If the box had lost it, the letters would land elsewhere.
    auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(wnd->windowHandle(), *c);
    };

    // Enter ends the box and presses no button of the window (the screenshot
    // button's capture among them).
    const QStringList before = sentNames();
    openRenameBox();
    type("abc");
    // In a window with push buttons Enter can also press a default button, so the clicks are
    // recorded while the key is handled and none may appear.
    EXPECT_EQ(pressedButtons(wnd, [&] { QTest::keyClick(wnd->windowHandle(), Qt::Key_Return); }),
              QStringList());
    EXPECT_EQ(stack->currentIndex(), 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return sentNames().size() > before.size(); }, 10000));
    EXPECT_EQ(sentNames().last(), QStringLiteral("abc"));
    // No letter of the new name may have ended up in the message input.
    EXPECT_TRUE(input->toPlainText().isEmpty());

    openRenameBox();
    type("zz");
    // Esc has to end only the box; the window must stay open, and the typed zz is dropped.
    QTest::keyClick(wnd->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_TRUE(wnd->isVisible());

    openRenameBox();
    // The field still holds the unchanged name when it loses the focus, so closing it this way has
    // nothing to send.
    ovtest::clickOn(input);
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_TRUE(input->toPlainText().isEmpty());

    // Sent in order: the next name follows the first, so Esc and leaving the
    // unchanged box sent none.
    openRenameBox();
    type("xyz");
    QTest::keyClick(wnd->windowHandle(), Qt::Key_Return);
    // Two names more than at the start are needed: abc from the first round and xyz from this one.
    ASSERT_TRUE(ovtest::waitFor([&] { return sentNames().size() > before.size() + 1; }, 10000));
    const QStringList expected = before + QStringList{QStringLiteral("abc"), QStringLiteral("xyz")};
    EXPECT_EQ(sentNames(), expected);
}

TEST_F(GroupChatWndTest, mentionAllIsOfferedUpToFiftyMembersAndMentionsEveryoneButTheUser)
{
    // 49 others and the user make 50, the largest room that still offers the button.
    const std::vector<uint32_t> others = extras(49);
    const std::string id = room("fifty", others);
    GroupChatWnd* wnd = open(id);
    EXPECT_EQ(labelText(wnd, "labelRoomNum"), QStringLiteral("群成员：50"));
    EXPECT_TRUE(taskAtShown(wnd));

    // One more member crosses the limit while the window is open, and his removal crosses it back.
    // The button must follow both changes.
    emit client()->roomMemberChanged(Orvan::DATA_ADDED, id, {kFirstExtra + 49}, 0, Orvan::OK);
    settle();
    EXPECT_EQ(labelText(wnd, "labelRoomNum"), QStringLiteral("群成员：51"));
    EXPECT_FALSE(taskAtShown(wnd));
    emit client()->roomMemberChanged(Orvan::DATA_REMOVED, id, {kFirstExtra + 49}, 0, Orvan::OK);
    settle();
    EXPECT_TRUE(taskAtShown(wnd));

    ovtest::clickOn(wnd->findChild<QPushButton*>("btnTaskAt"));
    auto* input = wnd->findChild<ChatTextEdit*>();
    // The order of the mentions is not part of the test, so they are sorted; extras() is ascending
    // already. The user's own uid would make the lists differ.
    std::vector<unsigned int> mentioned = ChatTextEdit::mentionIds(input);
    std::sort(mentioned.begin(), mentioned.end());
    EXPECT_EQ(mentioned, std::vector<unsigned int>(others.begin(), others.end()));

    ovtest::clickOn(wnd->findChild<QPushButton*>("btnSendMsg"));
    // Checks the stored message too: the mentions have to survive the way from the input box to
    // at_uids.
    ASSERT_TRUE(ovtest::waitFor([&] { return !account.roomMessages(id, 1).empty(); }, 5000));
    std::vector<uint32_t> sent = account.roomMessages(id, 1).front().at_uids;
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, others);

    // A room that is above the limit from the start must come up without the button, with no
    // member change to hide it.
    const std::string fiftyOne = room("fiftyone", extras(50));
    EXPECT_FALSE(taskAtShown(open(fiftyOne)));
}

TEST_F(GroupChatWndTest, aRoomBeingCreatedRefusesToSendAndTakesItsRoomIdFromTheResult)
{
    // The server answers with the bare id made-60281. The window is expected to end up with the
    // full id including the conference domain, which the test builds in roomId.
    session->im().onAction("room", "add", [](const ovtest::XmlElement& e) {
        return session->im().replyTo(e, "result",
                                     "<action class='room' method='add'><id>made-" + std::to_string(kMe) +
                                         "</id><name></name></action>");
    });
    openers.createGroupChat({kMe, seed.members[0], seed.members[1]}, 0);
    // A QPointer, because the window is watched while the server's answer is processed and could
    // be closed meanwhile.
    QPointer<GroupChatWnd> wnd = creating();
    ASSERT_FALSE(wnd.isNull());
    // Until the room has an id the window is registered under the request id. When the result
    // comes, the registry entry has to move to the room id and the old key must find nothing.
    const std::string reqId = wnd->requestId();
    EXPECT_EQ(findChatWnd(reqId), wnd.data());
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("李娜,王磊,周明"));
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("正在创建群聊，请稍候...")));
    // The refused call comes before the check of the tip, which tells the user why.
    EXPECT_FALSE(wnd->canSendMsg());
    EXPECT_TRUE(tipShown(wnd, 103, QStringLiteral("正在创建群聊，无法发送消息，请稍候。")));

    const std::string roomId = "made-" + std::to_string(kMe) + "@" + IMDomain::Conference();
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd && wnd->chatRoomId() == roomId; }, 10000));
    EXPECT_EQ(findChatWnd(roomId), wnd.data());
    EXPECT_EQ(findChatWnd(reqId), nullptr);
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("群聊创建成功")));
    EXPECT_FALSE(viewText(wnd).contains(QStringLiteral("正在创建群聊")));
    // The tip may go a little later than the room id arrives, so its end is waited for.
    EXPECT_TRUE(ovtest::waitFor(
        [&] { return !tipShown(wnd, 103, QStringLiteral("正在创建群聊，无法发送消息，请稍候。")); }, 5000));

    // A result for another request leaves a creating window as it is.
    session->im().onAction("room", "add", [](const ovtest::XmlElement&) { return std::string(); });
    openers.createGroupChat({kMe, seed.members[2]}, 0);
    GroupChatWnd* waiting = creating();
    ASSERT_NE(waiting, nullptr);
    // The signal reaches all creating windows; the request id decides whose result it is. This one
    // matches none, so the waiting window keeps its empty room id and its entry under its own
    // request id.
    emit client()->roomCreate(0, "other@" + IMDomain::Conference(), "another-request");
    settle();
    EXPECT_TRUE(waiting->chatRoomId().empty());
    EXPECT_EQ(findChatWnd(waiting->requestId()), waiting);
    // A file dropped on it would go to no room.
    waiting->show();
    ovtest::TempDir files;
    const std::string note = files.file("note.txt");
    ovtest::writeFile(note, "note");
    // The number of text blocks before the drop. A file message would add blocks to the view, so
    // the same number afterwards means that none was shown.
    const int blocks = waiting->findChild<ChatBrowser*>()->document()->blockCount();
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(note))});
    // A drop is preceded by a drag enter, so both are sent in that order. The events only point to
    // the mime data, which has to outlive them.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(waiting, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(waiting, &drop);
    EXPECT_TRUE(tipShown(waiting, 103, QStringLiteral("正在创建群聊，无法发送文件，请稍候。")));
    // Once the tip has faded in.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(waiting->tipBarWidget()->graphicsEffect());
    // Waits for full opacity so that the screenshot shows the tip; a bar without the effect passes
    // at once.
    EXPECT_TRUE(ovtest::waitFor([&] { return !fade || fade->opacity() == 1.0; }, 5000));
    ovtest::saveScreenshot(waiting->grab().toImage(), "group-creating-file-refused");
    EXPECT_EQ(waiting->findChild<ChatBrowser*>()->document()->blockCount(), blocks) << "nothing was sent";
    // Must go before the next creation, or creating() could return this window instead of the new
    // one.
    delete waiting;

    // A creation the server refuses says so and closes.
    session->im().onAction(
        "room", "add", [](const ovtest::XmlElement& e) { return session->im().errorTo(e, 500, "refused"); });
    // Queued before the creation starts, because the box with the failure opens as soon as the
    // server's refusal arrives.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    openers.createGroupChat({kMe, seed.members[3]}, 0);
    QPointer<GroupChatWnd> failing = creating();
    ASSERT_FALSE(failing.isNull());
    // The window is expected to delete itself after the notice; the QPointer turning null shows
    // it.
    ASSERT_TRUE(ovtest::waitFor([&] { return failing.isNull(); }, 10000));
    ASSERT_FALSE(MsgBoxAnswerer::instance().asked().isEmpty());
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().last().text, QStringLiteral("群聊创建失败"));
}

TEST_F(GroupChatWndTest, anInvitationOfFiveNamesThreeAndReloadsTheList)
{
    const std::string id = room("invite", {seed.members[0]});
    GroupChatWnd* wnd = open(id);
    const std::vector<uint32_t> five = extras(5);
    std::vector<uint32_t> all = five;
    all.push_back(seed.members[0]);
    // Several new members make the window read the whole list again, so the stored room has to
    // hold them before the signal is emitted. Otherwise the reload would bring back the old
    // members.
    account.addRoom(id, "", Orvan::ROOM_TYPE_GROUPCHAT, all);
    emit client()->roomMemberChanged(Orvan::DATA_ADDED, id, {five.begin(), five.end()}, seed.members[0],
                                     Orvan::OK);
    settle();
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("李娜邀请成员100,成员101,成员102...加入了群聊")));
    // Seven: the five invited, 李娜 and the user.
    EXPECT_EQ(wnd->memberModel()->rowCount(), 7);
    EXPECT_EQ(labelText(wnd, "labelRoomNum"), QStringLiteral("群成员：7"));
    // The title starts with the extras, which sort before 李娜, while the tip names them in the
    // order of the event.
    EXPECT_EQ(wnd->windowTitle(), QStringLiteral("成员100,成员101,成员102..."));

    // A removal naming several users takes every one of them off the list.
    account.addRoom(id, "", Orvan::ROOM_TYPE_GROUPCHAT, {seed.members[0], five[0], five[1]});
    emit client()->roomMemberChanged(Orvan::DATA_REMOVED, id, {five[2], five[3], five[4]}, seed.members[0],
                                     Orvan::OK);
    settle();
    EXPECT_TRUE(viewText(wnd).contains(QStringLiteral("李娜将成员102,成员103,成员104移出群聊")));
    // The user, 李娜 and the two extras that were not removed.
    EXPECT_EQ(wnd->memberModel()->rowCount(), 4);
    for (uint32_t gone : {five[2], five[3], five[4]})
        EXPECT_FALSE(wnd->memberModel()->hasMember(gone));

    // The user's own failed request.
    emit client()->roomMemberChanged(Orvan::DATA_ADDED, id, {}, 0, Orvan::IM_FORBIDDEN);
    // An empty uid list with actor 0 is the user's own request that failed: it writes the error
    // code into the view and leaves the list alone.
    settle();
    EXPECT_TRUE(
        viewText(wnd).contains(QStringLiteral("操作失败（错误码 : %1）").arg(int(Orvan::IM_FORBIDDEN))));
    EXPECT_EQ(wnd->memberModel()->rowCount(), 4);
}

TEST_F(GroupChatWndTest, aUserRemovedBySomeoneElseStaysButIsRefusedEverything)
{
    const uint32_t wangLei = seed.members[1];
    const std::string id = room("removed", {seed.members[0], wangLei});
    GroupChatWnd* wnd = open(id);
    // The room's notice as the IM server pushes it: 王磊 removed the user.
    session->im().inject("<message type='notice' id='RM-1' from='" + id + "' to='" + UidToJid(kMe) +
                         "' ask='false'><action class='member' method='remove'><sender>" + UidToJid(wangLei) +
                         "</sender><receiver>" + UidToJid(kMe) +
                         "</receiver><count>2</count></action></message>");
    // The notice takes the whole way through the core, unlike the tests that emit the signal
    // themselves, so its effect is polled for.
    ASSERT_TRUE(
        ovtest::waitFor([&] { return viewText(wnd).contains(QStringLiteral("王磊将您移出了群聊")); }, 10000));
    EXPECT_TRUE(wnd->isVisible());
    // The core must know about the removal as well, not only the window that shows the tip.
    EXPECT_FALSE(QtOrvanClient::instance()->IMMngr()->IsMyselfInRoom(id));

    // No remove button on any row any more, and no removal in the menu.
    auto* list = wnd->findChild<QListView*>("listMember");
    // The row's rectangle is in viewport coordinates and hoverAt takes positions in the window,
    // hence the mapping. The first row is hovered, because that is what would bring up a remove
    // button.
    ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, list->visualRect(list->model()->index(0, 0)).center()));
    EXPECT_FALSE(wnd->findChild<QPushButton*>("btnDelListMemb")->isVisibleTo(wnd));

    typeAndSend(wnd, QStringLiteral("hello"));
    EXPECT_TRUE(tipShown(wnd, 100, QStringLiteral("您已经被移出该群，无法发送消息。")));
    // The tip alone would not prove the refusal; the message must not have been stored for the
    // room either.
    EXPECT_TRUE(account.roomMessages(id, 1).empty());
    // Asking for the transfer is enough to raise the tip checked next; no file is needed.
    EXPECT_FALSE(wnd->canTransferFile(true));
    EXPECT_TRUE(tipShown(wnd, 102, QStringLiteral("您已经被移出该群，无法发送文件。")));
    action(wnd, QStringLiteral("修改群成员"))->trigger();
    EXPECT_TRUE(tipShown(wnd, 101, QStringLiteral("您已经被移出该群，无法发送邀请。")));

    // Leaving now only says so and closes, without asking the server.
    QPointer<GroupChatWnd> gone = wnd;
    // Taken after the removal, so the comparison at the end covers only what leaving sends.
    const size_t requests = session->im().receivedNamed("iq", "member").size();
    MsgBoxAnswerer::instance().setNextAnswer(1);
    action(wnd, QStringLiteral("退出该群"))->trigger();
    ASSERT_TRUE(ovtest::waitFor([&] { return gone.isNull(); }, 5000));
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().last().text, QStringLiteral("您已经退出该群。"));
    EXPECT_EQ(session->im().receivedNamed("iq", "member").size(), requests);
}

TEST_F(GroupChatWndTest, leavingAsksThenTheServersAnswerTellsTheUserAndCloses)
{
    // The server confirms the removal with an empty result; the notice and the closing of the
    // window depend on this answer.
    session->im().onAction("member", "remove", [](const ovtest::XmlElement& e) {
        return session->im().replyTo(e, "result", "");
    });
    const std::string id = room("leave", {seed.members[0], seed.members[1]}, "周末羽毛球");
    QPointer<GroupChatWnd> wnd = open(id, QStringLiteral("周末羽毛球"), 1);
    // The answers are used in the order queued: the first for the question, the second for the
    // notice that follows the server's answer. Both are needed before the trigger, since the boxes
    // open while it is processed.
    MsgBoxAnswerer::instance().setNextAnswer(1); // yes, leave
    MsgBoxAnswerer::instance().setNextAnswer(1); // the notice
    action(wnd, QStringLiteral("退出该群"))->trigger();
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 10000));
    const QList<MsgBoxAnswerer::Question>& asked = MsgBoxAnswerer::instance().asked();
    // Exactly two boxes, question and notice; this also guards the access by index below.
    ASSERT_EQ(asked.size(), 2);
    // The question names the group it leaves.
    EXPECT_EQ(asked[0].text,
              QStringLiteral("周末羽毛球\n退出后不会通知群聊中其他成员，且不会再接收此群聊消息？"));
    EXPECT_EQ(asked[1].text, QStringLiteral("您已成功退出群聊。"));
    EXPECT_EQ(findChatWnd(id), nullptr);
}

// The visible texts of the pop-up menu that the step opens; empty when none opens.
QStringList menuOf(const std::function<void()>& step)
{
    QStringList texts;
    // The driver has to be in place before the step runs, because an open menu can hold up the
    // call. Its callback reads the entries and closes the menu, and only then does the step
    // return.
    ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&](QWidget* shown) {
        // Disabled entries get the suffix (off), so one list of strings compares presence, order
        // and state together.
        for (QAction* a : shown->actions())
            if (!a->isSeparator() && a->isVisible())
                texts << a->text() + (a->isEnabled() ? "" : " (off)");
        shown->close();
    });
    step();
    return texts;
}

TEST_F(GroupChatWndTest, memberRowsOfferRemovalAndMenusByWhoTheMemberIs)
{
    const uint32_t liNa = seed.members[0], liuYang = seed.members[2];
    // The server keeps removals to itself here: the list changes only by its answers.
    session->im().onAction("member", "remove", [](const ovtest::XmlElement&) { return std::string(); });
    const std::string id = room("rows", {liNa, liuYang});
    GroupChatWnd* wnd = open(id);
    auto* list = wnd->findChild<QListView*>("listMember");
    // Finds the row by uid, since rows are ordered by name and not as given to room(). A uid not
    // in the list gives an invalid index.
    auto rowOf = [&](uint32_t uid) {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().value<RoomMemb*>()->uid == uid)
                return list->model()->index(row, 0);
        return QModelIndex();
    };
    auto centre = [&](uint32_t uid) { return list->visualRect(rowOf(uid)).center(); };
    auto* remove = wnd->findChild<QPushButton*>("btnDelListMemb");
    ASSERT_NE(remove, nullptr);

    // The button belongs to the row under the mouse, so the hover on the user's own row comes
    // first and must not show it.
    ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, centre(kMe)));
    EXPECT_FALSE(remove->isVisibleTo(wnd)) << "no removal of the user himself";
    ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, centre(liuYang)));
    ASSERT_TRUE(remove->isVisibleTo(wnd));
    EXPECT_TRUE(remove->isEnabled());

    // Cancelled: nothing is asked of the server and the button goes.
    const size_t requests = session->im().receivedNamed("iq", "member").size();
    // Answer 2 declines the question. It is queued before the click because the box opens during
    // the click.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    ovtest::clickOn(remove);
    EXPECT_EQ(MsgBoxAnswerer::instance().asked().last().text,
              QStringLiteral("您确定将 刘洋 从本群中移除吗？"));
    EXPECT_FALSE(remove->isVisibleTo(wnd));
    EXPECT_EQ(session->im().receivedNamed("iq", "member").size(), requests);

    // Confirmed: the removal goes to the server; the list waits for its answer.
    ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, centre(liNa)));
    // The mouse passes over 李娜's row first, so coming back to 刘洋 is a fresh move onto his row and
    // brings the button up again.
    ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, centre(liuYang)));
    ASSERT_TRUE(remove->isVisibleTo(wnd));
    MsgBoxAnswerer::instance().setNextAnswer(1);
    ovtest::clickOn(remove);
    // The count taken before the cancelled attempt still serves, as that attempt sent nothing.
    ASSERT_TRUE(
        ovtest::waitFor([&] { return session->im().receivedNamed("iq", "member").size() > requests; }, 5000));
    const std::vector<ovtest::XmlElement> asked = session->im().receivedNamed("iq", "member");
    const ovtest::XmlElement* receiver = asked.back().find("action/receiver");
    ASSERT_NE(receiver, nullptr);
    // The receiver is a full address; the part before the @ is the uid.
    EXPECT_EQ(receiver->text.substr(0, receiver->text.find('@')), std::to_string(liuYang));
    // The server gave no answer, so the member has to stay in the list: a request alone removes
    // nobody.
    EXPECT_TRUE(wnd->memberModel()->hasMember(liuYang));

    // Menus: the user's own row offers the card only; a friend is not offered as one.
    ovtest::ViewMouse rows(*list);
    // Sends press, release and the context menu event one after the other, as a right click does,
    // at the row's current place.
    auto menuAt = [&](uint32_t uid) {
        return menuOf([&] {
            rows.press(centre(uid), Qt::RightButton);
            rows.release(centre(uid), Qt::RightButton);
            rows.contextMenu(centre(uid));
        });
    };
    EXPECT_EQ(menuAt(kMe), QStringList{"查看名片"});
    EXPECT_EQ(menuAt(liNa), (QStringList{"发送消息", "查看名片", "@ TA", "从本群移除"}));
    // 刘洋 is no friend yet, so his menu has 加为好友 in addition to what 李娜 gets.
    EXPECT_EQ(menuAt(liuYang), (QStringList{"发送消息", "查看名片", "@ TA", "加为好友", "从本群移除"}));
    // The entry works on the member whose menu was opened last, so this has to follow directly
    // after the menu of 刘洋.
    action(wnd, QStringLiteral("@ TA"))->trigger();
    EXPECT_EQ(ChatTextEdit::mentionIds(wnd->findChild<ChatTextEdit*>()), std::vector<unsigned int>{liuYang});

    // Logged out, only the card stays and the remove button is off.
    User::instance(true)->slotEvent_offline(Orvan::OFFLINE_OTHER);
    // The entries stay in the menu and are only disabled; TearDown brings the user back online
    // afterwards.
    EXPECT_EQ(menuAt(liuYang), (QStringList{"发送消息 (off)", "查看名片", "@ TA (off)", "加为好友 (off)",
                                            "从本群移除 (off)"}));
    ovtest::hoverAt(wnd, list->viewport()->mapTo(wnd, centre(liNa)));
    EXPECT_TRUE(remove->isVisibleTo(wnd));
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(GroupChatWndTest, chatSettingsEditMembersSwitchAlertsAndFoldTheSidePanel)
{
    const std::string id = room("settings", {seed.members[0], seed.members[1]});
    // The row must exist in the recent list, because the muted flag is read from it below without
    // a null check.
    SessionModel::instance(false)->updateSession(id, Orvan::ROOM_TYPE_GROUPCHAT, seed.members[0], 1, "hi", 1,
                                                 "m-settings", {}, {});
    GroupChatWnd* wnd = open(id);
    auto* chatSet = wnd->findChild<QPushButton*>("btnChatSet");
    EXPECT_EQ(menuOf([&] { ovtest::clickOn(chatSet); }),
              (QStringList{"修改群成员", "消息免打扰", "退出该群"}));
    EXPECT_FALSE(action(wnd, QStringLiteral("消息免打扰"))->isChecked());

    // The trigger flips the checkable entry: checked means no alerts, so GetRoomAlert turns false
    // while muted turns true. The second trigger takes it back.
    action(wnd, QStringLiteral("消息免打扰"))->trigger();
    EXPECT_FALSE(QtOrvanClient::instance()->IMMngr()->GetRoomAlert(id));
    EXPECT_TRUE(SessionModel::instance(false)->findSession(id)->muted);
    action(wnd, QStringLiteral("消息免打扰"))->trigger();
    EXPECT_TRUE(QtOrvanClient::instance()->IMMngr()->GetRoomAlert(id));

    // The member picker starts with the room's members.
    QString title;
    int picked = -1;
    {
        // The picker is modal, so the trigger returns only when the callback has closed it. The
        // callback therefore has to copy title and count while the window still exists.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* shown) {
            title = shown->windowTitle();
            if (auto* picker = qobject_cast<ContactPickerWnd*>(shown))
                picked = picker->pickedCount();
            shown->close();
        });
        action(wnd, QStringLiteral("修改群成员"))->trigger();
    }
    EXPECT_EQ(title, QStringLiteral("修改群成员"));
    // Two others and the user himself.
    EXPECT_EQ(picked, 3);

    // Logged out, the settings are off and editing members is refused with a tip.
    User::instance(true)->slotEvent_offline(Orvan::OFFLINE_OTHER);
    EXPECT_EQ(menuOf([&] { ovtest::clickOn(chatSet); }),
              (QStringList{"修改群成员 (off)", "消息免打扰 (off)", "退出该群 (off)"}));
    // Triggered on the action itself, not through the menu that shows it as off, so the refusal
    // behind the entry is tested as well.
    action(wnd, QStringLiteral("修改群成员"))->trigger();
    EXPECT_TRUE(tipShown(wnd, 2, QStringLiteral("您已经处于离线状态，无法发送邀请，请上线后重新尝试。")));

    auto* flex = wnd->findChild<QPushButton*>("btnFlex");
    // The button toggles: the first click hides the panel and the second shows it, and the tooltip
    // names what the next click will do.
    ovtest::clickOn(flex);
    EXPECT_FALSE(wnd->findChild<QWidget*>("rightPanel")->isVisible());
    EXPECT_EQ(flex->toolTip(), QStringLiteral("显示侧边"));
    ovtest::clickOn(flex);
    EXPECT_TRUE(wnd->findChild<QWidget*>("rightPanel")->isVisible());
    EXPECT_EQ(flex->toolTip(), QStringLiteral("隐藏侧边"));
}

TEST_F(GroupChatWndTest, aSendersAvatarOpensTheChatOrTheMemberMenuButNotForTheUser)
{
    GroupChatWnd* wnd = open(seed.group);
    wnd->resize(800, 700);
    // Rendering the window lays out the view, which places the avatar buttons that are clicked
    // below.
    wnd->grab();
    ChatBrowser* view = wnd->chatBrowser();
    const TxBlockData* theirs = nullptr;
    const TxBlockData* mine = nullptr;
    // Blocks may have no user data or data of another type; the cast then gives null and the block
    // is passed over.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        auto* data = dynamic_cast<TxBlockData*>(block.userData());
        if (data && data->msgId == seed.groupReceived)
            theirs = data;
        if (data && data->msgId == seed.groupTwoRead)
            mine = data;
    }
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(mine, nullptr);
    ovtest::ViewMouse mouse(*view);
    const QStringList menu = menuOf([&] { mouse.contextMenu(mouse.onButton(theirs->avatarButton, false)); });
    EXPECT_EQ(menu, (QStringList{"发送消息", "查看名片", "@ TA", "加为好友", "从本群移除"}));
    mouse.contextMenu(mouse.onButton(mine->avatarButton, false)); // no menu to wait for

    // A click on a sender's avatar opens the chat with him; on the own one, the own card.
    ovtest::ProfileCardRecorder cards;
    // The recorder has to be alive at this point, since it catches the card that the click asks
    // for.
    mouse.click(mouse.onButton(mine->avatarButton, false));
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_EQ(cards.cards[0].uid, kMe);
    mouse.click(mouse.onButton(theirs->avatarButton, false));
    // The single chat is registered under an id derived from the sender's uid, so it is found the
    // same way as a group window.
    QWidget* chat = findChatWnd(IMBusinessMngr::GetRoomIdForSingleChat(theirs->senderUid));
    EXPECT_NE(chat, nullptr);
    // TearDown collects group windows only, so this one has to be deleted here.
    delete chat;
}

TEST_F(GroupChatWndTest, sendResultsAndReadReportsMarkTheOwnMessages)
{
    const std::string id = room("marks", {seed.members[0], seed.members[1]});
    GroupChatWnd* wnd = open(id);
    typeAndSend(wnd, QStringLiteral("hello"));
    ASSERT_TRUE(ovtest::waitFor([&] { return !account.roomMessages(id, 1).empty(); }, 5000));
    const std::string sent = account.roomMessages(id, 1).front().id;
    // The message's bubble: its last paragraph.
    auto blockOf = [&](const std::string& msgId) -> TxBlockData* {
        QTextDocument* doc = wnd->chatBrowser()->document();
        // Searches from the end and takes only blocks of a message kind, so the first hit is the
        // last paragraph of the message.
        for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous())
            if (auto* data = dynamic_cast<TxBlockData*>(block.userData());
                data && isMsgBlockKind(data->kind) && data->msgId == msgId)
                return data;
        return nullptr;
    };
    ASSERT_NE(blockOf(sent), nullptr);
    // The IM server acknowledges: a sent group message.
    ASSERT_TRUE(ovtest::waitFor([&] { return blockOf(sent)->readState == TxBlockData::MarkGroup; }, 5000));

    // The second report carries the same message id but another room. If it were applied, 王磊 would
    // count as a reader and the count would be 2 instead of 1.
    emit client()->msgSentGrpRead(id, {{sent, {{seed.members[0], true}, {seed.members[1], false}}}});
    emit client()->msgSentGrpRead("other@" + IMDomain::Conference(), {{sent, {{seed.members[1], true}}}});
    settle();
    EXPECT_EQ(blockOf(sent)->readMap,
              (std::map<uint32_t, bool>{{seed.members[0], true}, {seed.members[1], false}}));
    EXPECT_EQ(blockOf(sent)->readCount(), 1);

    // A failure reported after the acknowledgement still has to replace the group mark.
    emit client()->msgSendResult(id, sent, false, Orvan::IM_SERVER_TIMEOUT);
    settle();
    EXPECT_EQ(blockOf(sent)->readState, TxBlockData::MarkFailed);

    // Groups send no reminders.
    std::string msgId;
    uint64_t time = 0;
    // The call itself must refuse, and the stored message is still the one sent before, so no
    // reminder was written.
    EXPECT_FALSE(wnd->sendMessage(10, QStringLiteral("再次提醒"), msgId, time));
    EXPECT_EQ(account.roomMessages(id, 1).front().id, sent);
}

TEST_F(GroupChatWndTest, theReadLabelOfAnOwnMessageOpensTheReadStatistics)
{
    GroupChatWnd* wnd = open(seed.group);
    wnd->resize(800, 700);
    wnd->grab(); // lays out and paints the view, placing the read labels
    ChatBrowser* view = wnd->chatBrowser();
    const TxBlockData* twoRead = nullptr;
    // Stops at the first block that belongs to the message with two readers.
    for (QTextBlock block = view->document()->begin(); block.isValid() && !twoRead; block = block.next()) {
        auto* data = dynamic_cast<TxBlockData*>(block.userData());
        if (data && data->msgId == seed.groupTwoRead)
            twoRead = data;
    }
    ASSERT_NE(twoRead, nullptr);
    ASSERT_FALSE(twoRead->readButton.rect.isEmpty()) << "the label \"3人未读\" is drawn";
    // Five other members, of whom two have read the message; the window opened below has to show
    // the same split of 2 and 3.
    EXPECT_EQ(twoRead->readMap.size(), 5u);

    ovtest::ViewMouse mouse(*view);
    mouse.click(mouse.onButton(twoRead->readButton, false));
    // The statistics window is a child of the chat window, so it is found there and goes with it
    // in TearDown.
    const QList<GrpReadStatWnd*> opened = wnd->findChildren<GrpReadStatWnd*>();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->windowTitle(), QStringLiteral("消息阅读状态"));
    EXPECT_EQ(opened[0]->findChild<QLabel*>("readlabel")->text(), QStringLiteral("已读：2"));
    EXPECT_EQ(opened[0]->findChild<QLabel*>("unreadlabel")->text(), QStringLiteral("未读：3"));
    // The window opens a fifth of the chat window's size in from its corner: at 800 by 700 that is
    // 160 to the right and 140 down.
    EXPECT_EQ(opened[0]->pos(), wnd->pos() + QPoint(wnd->width() / 5, wnd->height() / 5));
    ovtest::saveScreenshot(wnd->grab().toImage(), QStringLiteral("GroupChatWnd-messages"));
}

} // namespace

} // namespace group_chat_wnd_test
