// The login and main-window loop as the program runs it: closing the first
// login window ends it with 0 and no main window; a switch of account goes
// back to the login window with the account left closed cleanly, and closing
// that one ends it with the switch's 1;
// quitting from the tray ends it with 0. The first login window paints
// before the tray icon is made, and the icon follows while it is open.
#include "client/app/AppMainFrame.h"

#include "client/app/LogInSheet.h"
#include "client/app/LogInWindow.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/TrayIcon.h"
#include "client/app/tests/LogInTestKit.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "testing/TestSelection.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace app_main_frame_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();
// The login loop makes its main windows as the program does.
const bool g_factory = ovtest::isSelectedFile(__FILE__) && [] {
    // Runs during static initialisation, and only when this file is selected, because && skips the
    // lambda otherwise.
    AppMainFrame::setMainWndFactory([]() -> MainWnd* { return new MainWnd(); });
    return true;
}();

LogInWindow* logInWindow()
{
    // Null when there is no modal window or when it is of another class, so the drivers act on
    // login windows only.
    return qobject_cast<LogInWindow*>(ovtest::ModalDriver::modal());
}

TEST(AppMainFrameTest, closingTheFirstLoginWindowEndsWith0AndNoMainWindow)
{
    bool mainWndSeen = false;
    QTimer watch;
    // A main window could come and go while run() blocks, so it is looked for every 10 ms and one
    // sighting is kept.
    QObject::connect(&watch, &QTimer::timeout, [&] { mainWndSeen = mainWndSeen || appMainWnd(); });
    watch.start(10);
    // Has to exist before run(), which returns only after the login window is closed. The first
    // function finds the window, the second acts on it.
    ovtest::ModalDriver closer([] { return logInWindow(); }, [](QWidget* window) { window->close(); });
    EXPECT_EQ(0, AppMainFrame::instance(true)->run());
    EXPECT_FALSE(mainWndSeen);
    EXPECT_EQ(nullptr, AppMainFrame::instance(false));
}

// Sees the first paint of each login window.
class FirstPaintWatch : public QObject {
public:
    bool painted = false;
    bool trayAtFirstPaint = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application sees the events of all its objects, hence the cast. It runs
        // before the window handles the paint, and painted keeps later paints from overwriting the
        // first finding.
        if (!painted && event->type() == QEvent::Paint && qobject_cast<LogInWindow*>(watched)) {
            painted = true;
            trayAtFirstPaint = appTrayIcon() != nullptr;
        }
        // False lets the event go on to its receiver.
        return false;
    }
};

TEST(AppMainFrameTest, theLoginWindowPaintsBeforeTheTrayIconIsMade)
{
    FirstPaintWatch watch;
    // Installed on the application because the login window does not exist until run() makes it.
    qApp->installEventFilter(&watch);
    bool trayWhileOpen = false;
    ovtest::ModalDriver closer([] { return logInWindow(); },
                               [&](QWidget* window) {
                                   // The icon comes after the first paint, so closing at once
                                   // could end run() before it is made.
                                   trayWhileOpen = ovtest::waitFor([] { return appTrayIcon() != nullptr; });
                                   window->close();
                               });
    EXPECT_EQ(0, AppMainFrame::instance(true)->run());
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.painted);
    EXPECT_FALSE(watch.trayAtFirstPaint);
    EXPECT_TRUE(trayWhileOpen);
}

// Goes through the login window twice in one run(): the first driver logs in, the timer starts the
// switch once the main window is visible, and the second driver closes the login window that
// follows. The flag switched hands over from one driver to the other.
TEST(AppMainFrameTest, afterASwitchOfAccountClosingTheLoginWindowEndsWith1)
{
    // Drops boxes recorded earlier, since the test ends by counting exactly one.
    MsgBoxAnswerer::instance().clear();
    session->cms().script(11000, 101, ovtest::FakeCmsServer::Json(R"({"exists":1})"));
    session->scriptLogin(50001, "张无忌");
    bool switched = false;
    QString mainTitle;
    QString accountFolder;
    QTimer mainWatch;
    QObject::connect(&mainWatch, &QTimer::timeout, [&] {
        MainWnd* main = appMainWnd();
        if (switched || !main || !main->isVisible())
            return;
        // Set before slotSwitchUser(), so that a timer tick during that call cannot start a second
        // switch.
        switched = true;
        // Title and folder are read now because they belong to the login that is about to end.
        mainTitle = main->windowTitle();
        accountFolder = QString::fromStdString(QtOrvanClient::instance()->GetUserPath());
        // The answer has to be waiting before slotSwitchUser() asks its question.
        MsgBoxAnswerer::instance().setNextAnswer(1);
        main->slotSwitchUser();
    });
    mainWatch.start(20);
    ovtest::ModalDriver first(
        [&]() -> QWidget* { return switched ? nullptr : logInWindow(); },
        [](QWidget* window) { ovtest::logInThrough(static_cast<LogInWindow*>(window), "13600000001"); },
        15000);
    // Back at the login window, the account left is closed cleanly.
    QStringList marked;
    ovtest::ModalDriver second([&]() -> QWidget* { return switched ? logInWindow() : nullptr; },
                               [&](QWidget* window) {
                                   // Listed while the second login window is still open, which
                                   // shows that the switch itself left the marks and not the end
                                   // of run().
                                   marked = QDir(accountFolder).entryList({"*.cleanclose"}, QDir::Files);
                                   window->close();
                               },
                               15000);

    EXPECT_EQ(1, AppMainFrame::instance(true)->run());
    EXPECT_TRUE(switched);
    EXPECT_EQ(QStringLiteral("Orvan"), mainTitle);
    for (const char* database : {"1001.db3.cleanclose", "1002.db3.cleanclose", "lwswap.db3.cleanclose"})
        EXPECT_TRUE(marked.contains(QString::fromLatin1(database))) << database;
    // An assertion that stops the test, because the next check reads element 0.
    ASSERT_EQ(1u, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ(QStringLiteral("您确定要退出，更换其它帐号登录吗？"),
              MsgBoxAnswerer::instance().asked()[0].text);
}

// Logs in once, closes the main window as soon as it is visible, and then leaves through the tray
// menu. The result 0 sets this apart from the 1 that follows a switch of account.
TEST(AppMainFrameTest, quittingFromTheTrayWhileTheWindowIsHiddenEndsWith0)
{
    session->cms().script(11000, 101, ovtest::FakeCmsServer::Json(R"({"exists":1})"));
    session->scriptLogin(50002, "殷梨亭");
    bool quit = false;
    QTimer mainWatch;
    QObject::connect(&mainWatch, &QTimer::timeout, [&] {
        MainWnd* main = appMainWnd();
        if (quit || !main || !main->isVisible())
            return;
        // Set first, so that later ticks do not close and quit again and the driver stops looking
        // for a login window.
        quit = true;
        main->close();
        for (QAction* action : appTrayIcon()->contextMenu()->actions()) {
            // The entry is found by its label, so this text must match the tray menu's; otherwise
            // nothing is triggered and run() is not ended from here.
            if (action->text() == QStringLiteral("退出"))
                action->trigger();
        }
    });
    mainWatch.start(20);
    ovtest::ModalDriver logInOnce(
        [&]() -> QWidget* { return quit ? nullptr : logInWindow(); },
        [](QWidget* window) { ovtest::logInThrough(static_cast<LogInWindow*>(window), "13600000002"); },
        15000);

    EXPECT_EQ(0, AppMainFrame::instance(true)->run());
    EXPECT_TRUE(quit);
    // The frame is gone once run() has returned, so a later test starts with a new one.
    EXPECT_EQ(nullptr, AppMainFrame::instance(false));
}

} // namespace

} // namespace app_main_frame_test
