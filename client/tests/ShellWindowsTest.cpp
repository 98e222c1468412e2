// The main window reaching the windows of the components above it (about,
// settings, forced-offline notice, unread-reminder popup) through the entries
// those windows install, and the settings window keeping the main window and
// the tray in step: the program's own wiring, with every component linked.
#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/dialogs/AboutWnd.h"
#include "client/dialogs/OfflineNoticeWnd.h"
#include "client/dialogs/SettingWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/MsgRemindWnd.h"
#include "testing/TestSelection.h"
#include "testing/gui/AppLoop.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace shell_windows_test {

namespace {

// Set during static initialisation, before any test runs, and shared by every test here: SetUp
// signs in through it and TearDown signs out.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();
// The main windows are made as the program makes them.
const bool g_factory = ovtest::isSelectedFile(__FILE__) && [] {
    // The && skips this lambda when isSelectedFile refuses this file, so such a run leaves the
    // factory unset by this file.
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return true;
}();

// Looks only at the menu's own actions, not at submenus, and compares the whole text, so the dots
// in "系统设置..." count. A miss is recorded as a test failure.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// Passes false and accepts null, so a window that the test never opened is skipped.
template <typename Wnd> void closeIfOpen()
{
    if (Wnd* wnd = Wnd::instance(false))
        wnd->close();
}

class ShellWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        // The counter outlives each fixture, so every test signs in with its own account: the
        // first gets "13600001001" with id 53001, the second "13600001002" with 53002.
        static int accounts = 0;
        ++accounts;
        ASSERT_TRUE(session->signIn("1360000" + std::to_string(1000 + accounts), 53000 + accounts, "殷离"));
        tray = AppMainFrame::instance(true)->showTrayIcon();
        main = AppMainFrame::instance(true)->openMainWnd();
        ASSERT_EQ(main, appMainWnd());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so main can still be null
        // here. The windows above the main window close first, then the main window quits inside
        // the application loop, and the sign-out comes last.
        closeIfOpen<AboutWnd>();
        closeIfOpen<SettingWnd>();
        closeIfOpen<OfflineNoticeWnd>();
        closeIfOpen<MsgRemindWnd>();
        if (main) {
            EXPECT_EQ(0, ovtest::runAppLoop([this] { main->slotQuit(); }));
        }
        session->signOut();
    }
    QMenu* trayMenu() const { return tray->contextMenu(); }
    QAction* remindEntry() const { return trayMenu()->findChild<QAction*>("msgRemind"); }
    QMenu* statusMenu() const { return main->findChild<QPushButton*>("btnStatus")->menu(); }
    QCheckBox* settingsBox(const char* name) const
    {
        // Needs the settings window to exist already, so tests trigger its menu entry before they
        // call this.
        return SettingWnd::instance(false)->findChild<QCheckBox*>(name);
    }

    TrayIcon* tray = nullptr;
    // QPointer turns null if the window is destroyed, and TearDown then skips the quit.
    QPointer<MainWnd> main;
};

TEST_F(ShellWindowsTest, theMenusOpenTheAboutAndSettingsWindows)
{
    entry(trayMenu(), "关于Orvan")->trigger();
    ASSERT_NE(nullptr, AboutWnd::instance(false));
    EXPECT_TRUE(AboutWnd::instance(false)->isVisible());

    entry(statusMenu(), "系统设置...")->trigger();
    ASSERT_NE(nullptr, SettingWnd::instance(false));
    EXPECT_TRUE(SettingWnd::instance(false)->isVisible());
}

TEST_F(ShellWindowsTest, theReminderSwitchAndTheSettingsBoxFollowEachOther)
{
    entry(statusMenu(), "系统设置...")->trigger();
    // A popup with a reminder in it, which stays while the switch changes.
    MsgRemindModel::instance(true)->addInviteRemind(RemindMsg::FriendRequests, 53999);
    // The reminder just added must have brought up the popup; its id 53999 is well away from the
    // ids SetUp hands out.
    MsgRemindWnd* popup = MsgRemindWnd::instance(false);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(settingsBox("chkMsgRemind")->isChecked());
    ASSERT_TRUE(remindEntry()->isChecked());

    // Both switches start checked, so this trigger turns reminders off, from the tray towards the
    // settings box.
    remindEntry()->trigger();
    EXPECT_FALSE(settingsBox("chkMsgRemind")->isChecked());
    EXPECT_FALSE(User::instance(false)->config.remindMsg);
    // The tray's popup flag runs opposite to the switch: true while reminders are off, false once
    // they are on.
    EXPECT_TRUE(tray->popupEnabled());
    EXPECT_FALSE(popup->remindEnabled());

    // Now the other direction, from the box to the tray entry. The box is unchecked at this point,
    // so setChecked is a real change and emits its signal.
    settingsBox("chkMsgRemind")->setChecked(true);
    EXPECT_TRUE(remindEntry()->isChecked());
    EXPECT_TRUE(User::instance(false)->config.remindMsg);
    EXPECT_FALSE(tray->popupEnabled());
    EXPECT_TRUE(popup->remindEnabled());

    settingsBox("chkMsgRemind")->setChecked(false);
    EXPECT_FALSE(remindEntry()->isChecked());
    EXPECT_FALSE(popup->remindEnabled());
}

TEST_F(ShellWindowsTest, theOnTopBoxSetsTheMainWindowsHintWithoutMovingIt)
{
    entry(statusMenu(), "系统设置...")->trigger();
    ASSERT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    main->move(150, 30);
    // Taken after the move, as the reference for both flag changes below.
    const QRect place = main->geometry();
    settingsBox("chkTopMost")->setChecked(false);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(User::instance(false)->config.wndTopMost);
    EXPECT_EQ(place, main->geometry());
    // Qt hides a shown widget when setWindowFlags changes its flags, so visibility is checked as
    // well as position.
    EXPECT_TRUE(main->isVisible());
    settingsBox("chkTopMost")->setChecked(true);
    EXPECT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(place, main->geometry());
}

TEST_F(ShellWindowsTest, aSignInElsewhereShowsTheForcedOfflineNotice)
{
    session->im().endStream("<error code='421' description='Connect conflict'/>");
    // The notice appears only after the client has handled the stream error, hence a wait of up to
    // 10000 ms.
    ASSERT_TRUE(ovtest::waitFor([] { return OfflineNoticeWnd::instance(false) != nullptr; }, 10000));
    OfflineNoticeWnd* notice = OfflineNoticeWnd::instance(false);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->findChild<QLabel*>("text")->text().startsWith("您的账号在另一台电脑登录"));
}

} // namespace

} // namespace shell_windows_test
