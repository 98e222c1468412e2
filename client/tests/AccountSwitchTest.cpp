// A switch of account as the user makes it, with ten windows of the first
// account around the main window (one hidden, one that is hidden from the
// start, one refusing to close): none of them is alive when the login window
// comes back, and the second account's reminders, quick phrases and work-item
// set-up start as a first sign-in's do.
#include "client/app/AppMainFrame.h"
#include "client/app/ChatOpeners.h"
#include "client/app/ChatWndRegistry.h"
#include "client/app/MainWnd.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/app/tests/LogInTestKit.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/conversation/ReadGrpSendMsgWnd.h"
#include "client/dialogs/AboutWnd.h"
#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/PersonalCard.h"
#include "client/dialogs/SettingWnd.h"
#include "client/framework/BaseWnd.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/pickers/MsgMgrWnd.h"
#include "client/pickers/MsgRemindWnd.h"
#include "core/client/LwBusiness.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/FreshProcess.h"
#include "testing/TestSelection.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/TopLevels.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace account_switch_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();
// The main windows are made as the program makes them.
const bool g_factory = ovtest::isSelectedFile(__FILE__) && [] {
    // Set during static initialisation, ahead of the test's run(), and left untouched when this
    // file is not selected.
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return true;
}();

// The peers are derived from the first id (54111, 54112 and 54113), so none of them coincides with
// the second account.
const uint32_t kFirst = 54101;
const uint32_t kSecond = 54102;
const char kFirstPhrase[] = "第一个账号的短语";

// Gives null while no modal window is up or when it is of another class, for instance a message
// box; the drivers below then have no window to act on.
LogInWindow* logInWindow()
{
    return qobject_cast<LogInWindow*>(ovtest::ModalDriver::modal());
}

// Entries are matched by their exact visible text, so a changed menu wording shows up here as a
// failure.
QAction* trayEntry(const QString& text)
{
    for (QAction* action : appTrayIcon()->contextMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no tray entry " << text.toStdString();
    return nullptr;
}

// The first account's windows besides the main window, opened as the user
// opens them; the own card has an edited name, whose save will fail.
std::vector<QPointer<QWidget>> openFirstAccountWindows()
{
    // Ends with ten entries: two single chats, the group chat, the device chat, message history,
    // settings, about, the mass-message window, the reminder and the card. A QPointer turns null
    // when its widget is destroyed, which is how the test later sees that a window is gone.
    std::vector<QPointer<QWidget>> windows;
    openSingleChat(kFirst + 10);
    openSingleChat(kFirst + 11);
    openGroupChat("project-54101@conference.orvan", QStringLiteral("项目组"), 1);
    openDeviceChat();
    for (uint32_t peer : {kFirst + 10, kFirst + 11})
        windows.emplace_back(findChatWnd(IMBusinessMngr::GetRoomIdForSingleChat(peer)));
    // At this point the last entry is the chat with 54112, so that one is the hidden window; the
    // entries added after it stay as they were opened.
    windows.back()->hide();
    windows.emplace_back(findChatWnd("project-54101@conference.orvan"));
    windows.emplace_back(chatWndOfRoom(IMBusinessMngr::GetMyDeviceRoom()));
    MsgMgrWnd::instance(true)->showRoom(Orvan::ROOM_TYPE_CHAT, std::string());
    MsgMgrWnd::instance(false)->show();
    windows.emplace_back(MsgMgrWnd::instance(false));
    SettingWnd::instance(true)->show();
    windows.emplace_back(SettingWnd::instance(false));
    AboutWnd::instance(true)->show();
    windows.emplace_back(AboutWnd::instance(false));
    // A mass-message window makes the history before its first send, hidden.
    windows.emplace_back(ReadGrpSendMsgWnd::instance(true));
    // The reminder window is not opened directly: the entry goes into the model, and the window is
    // then looked up.
    MsgRemindModel::instance(true)->addInviteRemind(RemindMsg::FriendRequests, kFirst + 12);
    windows.emplace_back(MsgRemindWnd::instance(false));
    openPersonalCard(kFirst, 0, 0);
    auto* registry = CardWndRegistry::instance(CardWndRegistry::PersonalCards, false);
    auto* card =
        registry ? qobject_cast<PersonalCard*>(registry->findCardWnd(CardWndRegistry::key(kFirst))) : nullptr;
    if (card) {
        ovtest::clickOn(card->findChild<QPushButton*>("btnEdit"));
        auto* name = card->findChild<QLineEdit*>("editName");
        name->setFocus();
        // With the old name selected, typing replaces it. The result differs from the 张三 of the
        // scripted login, so the card holds an unsaved change when the switch tries to close it.
        name->selectAll();
        ovtest::typeText(name, QStringLiteral("张三丰"));
    }
    windows.emplace_back(card);
    return windows;
}

TEST(AccountSwitchTest, noWindowOfTheFirstAccountOutlivesTheSwitch)
{
    // The program's run, from its first login to its exit.
    if (!ovtest::inFreshProcess())
        return;
    ovtest::scriptMobile(*session, true);
    session->scriptLogin(kFirst, "张三");
    MsgBoxAnswerer& answers = MsgBoxAnswerer::instance();
    // The phase tells the timer and the two login drivers whose turn it is. The timer moves First
    // to Switched once the first main window shows, the second driver moves Switched to Second at
    // the login window, and the timer ends with Done at the second main window.
    enum Phase { First, Switched, Second, Done } phase = First;
    std::vector<QPointer<QWidget>> first;
    QPointer<MainWnd> firstMain;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        MainWnd* main = appMainWnd();
        if (!main || !main->isVisible())
            return;
        if (phase == First) {
            firstMain = main;
            first = openFirstAccountWindows();
            ChatPhraseStore::instance()->add(kFirstPhrase);
            // The switch, the card's question to save and its failure.
            session->cms().script(11000, 512, ovtest::FakeCmsServer::Refusal(1003, "refused"));
            for (int i = 0; i < 3; ++i)
                answers.setNextAnswer(1);
            // Set before the trigger, because the login window may come up before the trigger
            // returns. With First still in place, the first driver would claim that window and
            // sign the first account in again.
            phase = Switched;
            trayEntry(QStringLiteral("切换账号"))->trigger();
        } else if (phase == Second && main != firstMain) {
            // The pointer is null once the first main window is destroyed, so the comparison holds
            // even if the new window happens to get the same address.
            phase = Done;
            EXPECT_EQ(MsgRemindModel::instance(true)->rowCount(), 0);
            EXPECT_EQ(ChatPhraseStore::instance()->phrases().size(), 2u) << "the second account's own file";
            EXPECT_EQ(ChatPhraseStore::instance()->selectedIndex(), 1);
            trayEntry(QStringLiteral("退出"))->trigger();
        }
    });
    watch.start(20);
    // Each finder gives a window in its own phase only, so the two drivers cannot both claim the
    // same login window.
    ovtest::ModalDriver firstLogIn(
        [&]() -> QWidget* { return phase == First ? logInWindow() : nullptr; },
        [](QWidget* window) { ovtest::logInThrough(static_cast<LogInWindow*>(window), "13600004101"); },
        15000);
    ovtest::ModalDriver secondLogIn(
        [&]() -> QWidget* { return phase == Switched ? logInWindow() : nullptr; },
        [&](QWidget* window) {
            // The checks come before the login below, which leads to new windows that would blur
            // what is left of the first account.
            for (size_t i = 0; i < first.size(); ++i)
                EXPECT_TRUE(first[i].isNull()) << "window " << i << " of the first account is alive";
            EXPECT_TRUE(firstMain.isNull());
            std::vector<BaseWnd*> left = ovtest::topLevels<BaseWnd>();
            EXPECT_EQ(left, std::vector<BaseWnd*>{static_cast<BaseWnd*>(window)}) << "only the login window";
            EXPECT_EQ(MsgRemindModel::instance(true)->rowCount(), 0);
            EXPECT_TRUE(ChatPhraseStore::instance()->phrases().empty());
            LwBusiness* work = QtOrvanClient::instance()->LwMgr();
            EXPECT_FALSE(work->hasInited() || work->initFailed()) << "the next main window waits again";
            // From here the timer accepts a new main window, so the phase changes before the login
            // that brings it up.
            phase = Second;
            ovtest::scriptMobile(*session, true);
            session->scriptLogin(kSecond, "李四");
            ovtest::logInThrough(static_cast<LogInWindow*>(window), "13600004102");
        },
        30000);

    // Blocks for the whole scenario: the timer and the drivers act from the event loops inside it,
    // and they refer to locals of this test, which stay alive until it returns.
    EXPECT_EQ(0, AppMainFrame::instance(true)->run());
    // The expectations inside the callbacks are not evaluated if the run stops early; reaching
    // Done shows that the last step was taken.
    EXPECT_EQ(phase, Done);
    // Ends the test on a wrong count, as the lines below index the list.
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[0].text, QStringLiteral("您确定要退出，更换其它帐号登录吗？"));
    EXPECT_EQ(answers.asked()[1].text, QStringLiteral("您已经对设置做了修改，是否保存？"));
    EXPECT_FALSE(answers.asked()[2].text.isEmpty()) << "the save failed: the card refused to close";
    // The loop over the windows at the second login would pass on an empty list, so the count is
    // confirmed here.
    ASSERT_EQ(first.size(), 10u);
}

} // namespace

} // namespace account_switch_test
