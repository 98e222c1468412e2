// The main window's presence button, tray menu, reactions to the core's login
// and offline events, closing and docking, on a fresh account signed in
// against the loopback management and IM servers for each case. The windows
// of the components above (settings, notice, popup) are recorders here.
#include "client/app/MainWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/AvatarWidget.h"
#include "client/app/EdgeDocker.h"
#include "client/app/IdleSource.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ReEnterPswd.h"
#include "client/app/ShellWindows.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "testing/TestSelection.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/gui/AppLoop.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace main_wnd_presence_test {

namespace {

// Opens the main window through AppMainFrame and then acts on it from three sides: menu entries
// triggered by their text, signals emitted by hand, and the IM server ending the stream. Results
// are read from the status button's picture, the tray icon's path, the User object and the
// settings file. The session, the frame, the shell window hooks and the idle source outlive a
// case, so SetUp and TearDown must set and restore them in pairs.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();
// The main windows are made as the program makes them.
const bool g_factory = ovtest::isSelectedFile(__FILE__) && [] {
    // Runs during static initialisation, and only if isSelectedFile accepts this file: otherwise
    // && skips the lambda and the frame's factory is left as it is.
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return true;
}();

// Compared as text with the path the tray icon reports, whereas the status button's pictures are
// compared by their pixels.
const char kTrayGrey[] = ":/Res/TrayIcon/ICON_16_Hui.png";
const char kTrayOnline[] = ":/Res/TrayIcon/ICON_16.png";
const char kTrayAway[] = ":/Res/TrayIcon/ICON_16_LEAVE.png";

// An idle source whose time the case sets by hand, so that no real mouse or keyboard input decides
// the result.
struct FixedIdle : IdleSource {
    uint32_t idleMs() override { return ms; }
    uint32_t ms = 0;
};

// QIcon has no comparison of its own, so both sides are drawn at the same size and in the same
// pixel format, and the images are compared.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The entries of a menu: texts, "-" for a separator.
QStringList entries(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Takes the first entry with exactly this text. A missing entry fails the case with the text in
// the message and yields null.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// deleteLater takes effect only when a deferred delete event is delivered. This delivers those
// events now, so a case can check what survives without running an event loop.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A fresh account signed in, its settings file preset where a case asks, and
// the main window opened by the frame as after a login.
class MainWndPresenceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        static int accounts = 0;
        ++accounts;
        // The first case signs in as 13700001001 with uid 52001. A new account starts without
        // settings stored by an earlier case, so the defaults apply.
        uid = 52000 + accounts;
        ASSERT_TRUE(session->signIn("1370000" + std::to_string(1000 + accounts), uid, "周芷若"));
        // Kept before the hooks are replaced. The recorders below capture this fixture, so they
        // must be gone before it is destroyed; TearDown puts the saved ones back.
        saved = shellWindows();
        shellWindows().showOfflineNotice = [this] { ++notices; };
        // The return value tells the main window whether an open settings window has taken over
        // storing the value; settingsOpen lets a case choose the answer.
        shellWindows().setSettingsMsgRemind = [this](bool on) {
            settingsRemind.push_back(on);
            return settingsOpen;
        };
        shellWindows().setRemindPopupEnabled = [this](bool on) { popupRemind.push_back(on); };
        tray = AppMainFrame::instance(true)->showTrayIcon();
    }
    // Kept apart from SetUp so that a case can first preset the settings file or the idle source,
    // both of which have to be in place when the window is made.
    void open()
    {
        main = AppMainFrame::instance(true)->openMainWnd();
        ASSERT_TRUE(ovtest::waitExposed(main));
        user = User::instance(false);
    }
    void TearDown() override
    {
        // The dialog is closed before the quit, so that a case which opened it does not leave it
        // for the next one.
        if (ReEnterPswd* dialog = ReEnterPswd::instance(false))
            dialog->close();
        // Quitting for good frees the window and the user.
        if (main) {
            // slotQuit ends the application's loop, so it has to run inside one for its exit code
            // to be seen. The block is skipped when the case itself has quit, because main is null
            // by then.
            EXPECT_EQ(0, ovtest::runAppLoop([this] { main->slotQuit(); }));
        }
        EXPECT_TRUE(main.isNull());
        EXPECT_EQ(nullptr, User::instance(false));
        shellWindows() = saved;
        // Drops a source that a case installed, which would otherwise feed its fixed idle time to
        // later cases.
        setIdleSource(nullptr);
        session->signOut();
    }
    void presetConfig(const char* key, const QVariant& value) const
    {
        // The temporary QSettings writes its change when it is destroyed at the end of the
        // statement, so the value is on file before open() is called.
        QSettings(QString::fromStdString(QtOrvanClient::instance()->GetUserPath() + "/config2.ini"),
                  QSettings::IniFormat)
            .setValue(key, value);
    }
    QVariant storedConfig(const char* key) const
    {
        // Asks the settings file instead of the config object in memory, so a value that was
        // changed but not stored is noticed.
        return QSettings(UserConfig::filePath(), QSettings::IniFormat).value(key);
    }
    QPushButton* statusButton() const { return main->findChild<QPushButton*>("btnStatus"); }
    AvatarWidget* avatar() const { return main->findChild<AvatarWidget*>("btnAvatar"); }
    bool statusShows(const char* picture) const
    {
        return iconImage(statusButton()->icon()) ==
               iconImage(QIcon(QStringLiteral(":/Res/StatusFlag/") + QLatin1String(picture)));
    }
    bool waitForStatus(const char* picture) const
    {
        // For changes that follow a report from the core's thread: the event loop has to run
        // before the button can change.
        return ovtest::waitFor([&] { return statusShows(picture); }, 10000);
    }
    QMenu* trayMenu() const { return tray->contextMenu(); }
    QAction* remindEntry() const { return trayMenu()->findChild<QAction*>("msgRemind"); }
    // Hidden, or minimised where no tray host could bring it back.
    bool putAway() const { return !main->isVisible() || main->isMinimized(); }
    // The exact opposite of putAway(): visible and not minimised.
    bool shownAgain() const { return main->isVisible() && !main->isMinimized(); }

    uint32_t uid = 0;
    ShellWindows saved;
    int notices = 0;
    bool settingsOpen = false;
    std::vector<bool> settingsRemind;
    std::vector<bool> popupRemind;
    TrayIcon* tray = nullptr;
    // Becomes null by itself when the window is deleted, which is how the cases see that quitting
    // freed it.
    QPointer<MainWnd> main;
    // A plain pointer that is not reset when the user is freed. After a quit, ask
    // User::instance(false) instead.
    User* user = nullptr;
};

TEST_F(MainWndPresenceTest, theTrayAndStatusMenusHoldTheirEntriesInOrder)
{
    open();
    ASSERT_NE(nullptr, trayMenu());
    EXPECT_EQ("logMenu", trayMenu()->objectName());
    EXPECT_EQ(QStringList({"在线", "离开", "离线", "-", "打开主面板", "-", "关于Orvan", "-", "开启消息提醒",
                           "切换账号", "退出"}),
              entries(trayMenu()));
    ASSERT_NE(nullptr, remindEntry());
    EXPECT_TRUE(remindEntry()->isCheckable());
    EXPECT_EQ("开启消息提醒", remindEntry()->text());

    ASSERT_NE(nullptr, statusButton());
    const QMenu* status = statusButton()->menu();
    ASSERT_NE(nullptr, status);
    QStringList statusEntries{"在线", "离开", "离线", "-", "系统设置...", "我的资料..."};
    // Without a tray host the tray menu's way out is here too.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        statusEntries << "-" << "切换账号" << "退出";
    EXPECT_EQ(statusEntries, entries(status));
    const char* const pictures[] = {"online.png", "leave.png", "offline.png"};
    // The first three entries of both menus are online, away and offline in this order, so one
    // index serves the picture and both menus.
    for (int i = 0; i < 3; ++i) {
        const QImage expected = iconImage(QIcon(QStringLiteral(":/Res/StatusFlag/") + pictures[i]));
        // A picture that cannot be loaded gives a null image, and two null images are equal: this
        // keeps the comparisons below from passing on missing files.
        EXPECT_FALSE(expected.isNull()) << pictures[i];
        EXPECT_EQ(expected, iconImage(status->actions()[i]->icon())) << pictures[i];
        EXPECT_EQ(expected, iconImage(trayMenu()->actions()[i]->icon())) << pictures[i];
    }
    EXPECT_TRUE(statusShows("online.png"));
    EXPECT_EQ(kTrayOnline, tray->iconPath());
    EXPECT_EQ(QString("Orvan：周芷若"), tray->toolTip());
    ovtest::saveScreenshot(main->grab().toImage(), "main-window-presence");
    for (QMenu* menu : {trayMenu(), statusButton()->menu()}) {
        menu->popup(QPoint(100, 100));
        ovtest::saveScreenshot(menu->grab().toImage(), menu == trayMenu() ? "tray-menu" : "status-menu");
        menu->close();
    }
}

class RemindSettingTest : public MainWndPresenceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RemindSettingTest, theReminderEntryStartsCheckedExactlyWhenTheSettingIsOn)
{
    // Has to come before open(), since the entry's check mark is examined as the window sets it up
    // from the stored value.
    presetConfig("common/remindMsg", GetParam());
    open();
    ASSERT_NE(nullptr, remindEntry());
    EXPECT_EQ(GetParam(), remindEntry()->isChecked());
}

// Bool() yields false and true, so the cases are named "off" and "on".
INSTANTIATE_TEST_SUITE_P(MainWndPresenceTest, RemindSettingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "on" : "off"; });

TEST_F(MainWndPresenceTest, presenceEntriesSetTheStatusButtonAndTheTrayPicture)
{
    open();
    entry(statusButton()->menu(), "离开")->trigger();
    EXPECT_EQ(User::Away, user->state);
    EXPECT_TRUE(statusShows("leave.png"));
    EXPECT_EQ(kTrayAway, tray->iconPath());

    // Set from the status menu, reset from the tray menu: both act on the same presence.
    entry(trayMenu(), "在线")->trigger();
    EXPECT_EQ(User::Online, user->state);
    EXPECT_TRUE(statusShows("online.png"));
    EXPECT_EQ(kTrayOnline, tray->iconPath());

    ASSERT_NE(nullptr, avatar());
    EXPECT_FALSE(avatar()->isOffline());
    entry(trayMenu(), "离线")->trigger();
    // Offline is a real sign-out and not a third presence, so the check is on loggedIn and not on
    // state.
    EXPECT_FALSE(user->loggedIn);
    EXPECT_TRUE(statusShows("offline.png"));
    EXPECT_EQ(kTrayGrey, tray->iconPath());
    EXPECT_TRUE(avatar()->isOffline());

    // Online again logs in again; the login event brings the icons back.
    session->scriptLogin(uid, "周芷若");
    // The reply is scripted first because this entry starts a login. The icon changes only when
    // its result comes back, hence the wait, unlike the direct checks after the earlier entries.
    entry(statusButton()->menu(), "在线")->trigger();
    EXPECT_TRUE(waitForStatus("online.png"));
    EXPECT_TRUE(user->loggedIn);
    EXPECT_EQ(kTrayOnline, tray->iconPath());
    EXPECT_FALSE(avatar()->isOffline());
}

TEST_F(MainWndPresenceTest, myProfileInThePresenceMenuOpensTheOwnCard)
{
    open();
    // Must exist before the entry is triggered, as it records the card that is asked for.
    ovtest::ProfileCardRecorder cards;
    entry(statusButton()->menu(), "我的资料...")->trigger();
    ASSERT_EQ(1u, cards.cards.size());
    EXPECT_EQ(uid, cards.cards[0].uid);
    // With group and member both 0, the card is asked for by the uid alone.
    EXPECT_EQ(0u, cards.cards[0].groupId);
    EXPECT_EQ(0u, cards.cards[0].memberId);
}

TEST_F(MainWndPresenceTest, idlenessShowsTheAwayIconWhateverThePresence)
{
    auto source = std::make_unique<FixedIdle>();
    // The raw pointer is taken before the move hands over ownership. It is good only while this
    // source stays installed, which TearDown ends.
    FixedIdle* idle = source.get();
    setIdleSource(std::move(source));
    open();
    // The setting is in minutes and the source in milliseconds: 5 minutes would be 300000. The
    // time is set to exactly the limit, so reaching it already counts as idle.
    idle->ms = uint32_t(user->config.mouseIdleTime) * 60000;
    // Called directly, so the case need not wait for a timer.
    user->checkIdleTimerInterval();
    EXPECT_TRUE(statusShows("leave.png"));
    EXPECT_EQ(kTrayAway, tray->iconPath());
    // Idleness changes only the pictures. The presence the user chose stays Online.
    EXPECT_EQ(User::Online, user->state);

    // The reverse case: the state is set to Away without touching the icon, and activity still
    // brings the online picture.
    user->state = User::Away;
    idle->ms = 0;
    user->checkIdleTimerInterval();
    EXPECT_TRUE(statusShows("online.png"));
}

// A result code of the core's login signal, and whether it should bring up the password dialog.
struct LoginCase {
    const char* name;
    int code;
    bool asksPassword;
};

class LoginEventTest : public MainWndPresenceTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginEventTest, onlyAWrongPasswordOpensTheReEnterPasswordDialog)
{
    open();
    // The signal is emitted by hand, so no server takes part. The next line delivers what it may
    // have queued for the window before the dialog is looked up.
    emit QtOrvanClient::instance()->login(GetParam().code);
    QCoreApplication::sendPostedEvents(main);
    ReEnterPswd* dialog = ReEnterPswd::instance(false);
    // A dialog that was not created counts the same as a hidden one.
    EXPECT_EQ(GetParam().asksPassword, dialog && dialog->isVisible());
    // A refused login report alone does not turn the button offline; that is left to the offline
    // event.
    EXPECT_TRUE(statusShows("online.png"));
}

INSTANTIATE_TEST_SUITE_P(MainWndPresenceTest, LoginEventTest,
                         ::testing::Values(LoginCase{"passwordWrong", Orvan::CMS_PASSWORD_WRONG, true},
                                           LoginCase{"success", 0, false}, LoginCase{"otherRefusal", 5, false},
                                           LoginCase{"imAuthFailed", 12, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream error as the IM server sends it, the code the core should make of it, and whether the
// user gets the notice.
struct OfflineCase {
    const char* name;
    const char* streamError;
    Orvan::OFFLINE code;
    bool notice;
};

class OfflineEventTest : public MainWndPresenceTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineEventTest, theIMServerSigningOutGreysAndOnlyAConflictOrNewPasswordGivesTheNotice)
{
    open();
    ovtest::CoreSignalSpy offline(QtOrvanClient::instance(), &QtOrvanClient::offline);
    // The server ends the stream itself, so the whole way from the XML to the window is covered,
    // unlike LoginEventTest, which emits its signal.
    session->im().endStream(GetParam().streamError);
    ASSERT_TRUE(waitForStatus("offline.png"));
    // The window and the spy each get the report queued from the core's
    // thread, one after the other; the socket's end may follow as a second.
    ASSERT_TRUE(offline.waitForFirst(10000));
    EXPECT_EQ(GetParam().code, offline.at(0).at(0).value<Orvan::OFFLINE>());
    // The count must be exact: a conflict gives one notice and a server error none, though both
    // turn the window grey.
    EXPECT_EQ(GetParam().notice ? 1 : 0, notices);
    EXPECT_FALSE(user->loggedIn);
    EXPECT_EQ(kTrayGrey, tray->iconPath());
    EXPECT_TRUE(avatar()->isOffline());
}

// Error 421 must arrive as a connect conflict and 402 as a changed password. 500 stands for the
// remaining errors, which are reported as OFFLINE_OTHER.
INSTANTIATE_TEST_SUITE_P(
    MainWndPresenceTest, OfflineEventTest,
    ::testing::Values(
        OfflineCase{"conflict", "<error code='421' description='Connect conflict'/>",
                    Orvan::OFFLINE_CONNECT_CONFLICT, true},
        OfflineCase{"passwordChanged", "<error code='402' description='Password changed'/>",
                    Orvan::OFFLINE_PASSWORD_CHANGED, true},
        OfflineCase{"serverError", "<error code='500' description='Internal'/>", Orvan::OFFLINE_OTHER, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWndPresenceTest, closeHidesAndTheTrayMenuOrAClickOnTheIconBringsItBack)
{
    open();
    main->close();
    // Closing only hides while quitting on close is off, so the window object and its user must
    // both survive.
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(putAway());
    EXPECT_NE(nullptr, User::instance(false));
    entry(trayMenu(), "打开主面板")->trigger();
    EXPECT_TRUE(shownAgain());

    // Only a single or a double click brings the window back. The context click belongs to the
    // menu, so it must leave the window hidden.
    struct {
        QSystemTrayIcon::ActivationReason reason;
        bool shows;
    } const clicks[] = {{QSystemTrayIcon::Context, false},
                        {QSystemTrayIcon::MiddleClick, false},
                        {QSystemTrayIcon::Trigger, true},
                        {QSystemTrayIcon::DoubleClick, true}};
    for (const auto& click : clicks) {
        // Closed again in each round, because a round that showed the window would spoil the start
        // of the next.
        main->close();
        ASSERT_TRUE(putAway());
        emit tray->activated(click.reason);
        EXPECT_EQ(click.shows, shownAgain()) << click.reason;
    }
}

TEST_F(MainWndPresenceTest, quitFromTheTrayEndsWith0AndFreesTheWindowAndTheUser)
{
    open();
    main->close();
    ASSERT_TRUE(putAway());
    // Here the window is hidden when the quit comes, so this also shows that a hidden window does
    // not keep the program running. TearDown then finds main null and does not quit a second time.
    EXPECT_EQ(0, ovtest::runAppLoop([this] { entry(trayMenu(), "退出")->trigger(); }));
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(nullptr, User::instance(false));
}

TEST_F(MainWndPresenceTest, withQuitOnCloseClosingStoresTheGeometryAndEndsWith0)
{
    open();
    User::instance(false)->config.setQuitAppWhenCloseMainpain(true);
    main->move(120, 40);
    // Taken before the close, since the window is gone when the loop returns. The value is read
    // back after the move instead of assumed, as a window manager may place the window
    // differently.
    const QRect place = main->geometry();
    EXPECT_EQ(0, ovtest::runAppLoop([this] { main->close(); }));
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(nullptr, User::instance(false));
    EXPECT_EQ(QVariant(place), storedConfig("common/mainWndRect"));
    EXPECT_EQ(QVariant(true), storedConfig("common/quitAppWhenCloseMainpain"));
}

TEST_F(MainWndPresenceTest, aCancelledSwitchOfAccountChangesNothing)
{
    open();
    MsgBoxAnswerer::instance().clear();
    // The answer must be set before the entry is triggered. Here 2 is the answer that declines the
    // question.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    entry(trayMenu(), "切换账号")->trigger();
    ASSERT_EQ(1u, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ("提示", MsgBoxAnswerer::instance().asked()[0].title);
    EXPECT_EQ("您确定要退出，更换其它帐号登录吗？", MsgBoxAnswerer::instance().asked()[0].text);
    // A window that was wrongly scheduled for deletion would still look alive without this step.
    flushDeletes();
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(User::Online, user->state);
    EXPECT_TRUE(user->loggedIn);
    EXPECT_EQ(trayMenu(), main->findChild<QMenu*>("logMenu"));
}

TEST_F(MainWndPresenceTest, withoutATrayHostTheStatusMenuSwitchesAccountAfterConfirmation)
{
    // With a tray host the status menu has no such entries, so there would be nothing to trigger.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "a tray host runs here: its menu offers the switch";
    open();
    MsgBoxAnswerer::instance().clear();
    MsgBoxAnswerer::instance().setNextAnswer(2);
    entry(statusButton()->menu(), "切换账号")->trigger();
    ASSERT_EQ(1u, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ("您确定要退出，更换其它帐号登录吗？", MsgBoxAnswerer::instance().asked()[0].text);
    EXPECT_TRUE(user->loggedIn);
    // The entry is only looked up: triggering it would quit outside an application loop.
    ASSERT_NE(nullptr, entry(statusButton()->menu(), "退出"));
}

TEST_F(MainWndPresenceTest, theReminderEntryStoresTheSettingAndSwitchesTrayAndPopup)
{
    open();
    ASSERT_TRUE(remindEntry()->isChecked());
    remindEntry()->trigger();
    EXPECT_FALSE(remindEntry()->isChecked());
    // The settings window is asked first. It answers false here because none is open, so the main
    // window stores the value itself, as the next two checks show.
    EXPECT_EQ(std::vector<bool>{false}, settingsRemind);
    EXPECT_FALSE(user->config.remindMsg);
    EXPECT_EQ(QVariant(false), storedConfig("common/remindMsg"));
    // The tray's own popup works the other way round from the setting: enabled while reminders are
    // off, disabled while they are on. The popup hook gets the setting unchanged.
    EXPECT_TRUE(tray->popupEnabled());
    EXPECT_EQ(std::vector<bool>{false}, popupRemind);

    // An open settings window stores it instead.
    settingsOpen = true;
    remindEntry()->trigger();
    EXPECT_EQ((std::vector<bool>{false, true}), settingsRemind);
    // Still false although the entry is now checked: the hook returned true, so the main window
    // leaves the storing to the settings window. Tray and popup are switched all the same.
    EXPECT_FALSE(user->config.remindMsg);
    EXPECT_FALSE(tray->popupEnabled());
    EXPECT_EQ((std::vector<bool>{false, true}), popupRemind);

    // The way back, from the settings window to the entry. It must only move the check mark;
    // reporting to the settings hook again would raise the count above 2.
    main->syncMsgRemindAction(false);
    EXPECT_FALSE(remindEntry()->isChecked());
    EXPECT_EQ(2u, settingsRemind.size());
}

TEST_F(MainWndPresenceTest, atTheLeftEdgeItSlidesOutOnLeaveAndBackOnEnterOrATrayClick)
{
    open();
    const int width = main->frameGeometry().width();
    main->move(1, 100);
    // Enter and leave are sent by hand, so the position of the real mouse pointer is not needed.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(main, &leave);
    // The flag is set at once, while the slide takes time; that is why the position is waited for.
    EXPECT_TRUE(main->edgeDocker()->hiddenAtEdge());
    // Ten pixels stay on the screen to be found by the mouse: a window 300 wide would end at x =
    // -290. The height of 100 is kept.
    EXPECT_TRUE(ovtest::waitFor([&] { return main->pos() == QPoint(10 - width, 100); }, 10000));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(main, &enter);
    EXPECT_TRUE(ovtest::waitFor([&] { return main->pos() == QPoint(-15, 100); }, 10000));

    QCoreApplication::sendEvent(main, &leave);
    EXPECT_TRUE(ovtest::waitFor([&] { return main->pos() == QPoint(10 - width, 100); }, 10000));
    // A tray click has to bring it back without the mouse entering the strip.
    emit tray->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(main->edgeDocker()->hiddenAtEdge());
    EXPECT_TRUE(ovtest::waitFor([&] { return main->pos() == QPoint(-15, 100); }, 10000));
}

TEST_F(MainWndPresenceTest, theStayOnTopHintFollowsTheSettingWithoutMovingTheWindow)
{
    open();
    EXPECT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    main->move(200, 120);
    const QRect place = main->geometry();
    // Qt hides a window when its flags change, so the window must be shown again and put back in
    // its place. The checks below cover both.
    main->setTopMost(false);
    EXPECT_FALSE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(place, main->geometry());
    main->setTopMost(true);
    EXPECT_TRUE(main->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(place, main->geometry());
}

} // namespace

} // namespace main_wnd_presence_test
