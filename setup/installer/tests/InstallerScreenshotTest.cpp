// The installer's wizard on a real X server (Xvfb) through the Qt display:
// its welcome page with the custom area, its progress page and its finish
// page are saved for review (screenshots/installer-*.png); the rendered
// buttons are clicked through Qt's mouse events.
#include "setup/dx/dxButton.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxUser.h"
#include "setup/dx/qt/dxQtDisplay.h"
#include "setup/dx/qt/dxQtSurface.h"
#include "setup/installer/CMainWnd.h"
#include "setup/installer/CMsgBox.h"
#include "setup/installer/InstallerApp.h"
#include "setup/installer/InstallerSkin.h"
#include "setup/installer/PathBox.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"
#include "testing/upgrade/ToolRun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace installer_screenshot_test {

namespace {

// The platform's package installer behind a gate: the install reports part
// of its progress, then waits for the test before it goes on.
class GatedInstaller : public setup::IPackageInstaller {
public:
    // The wrapped installer is held by reference, so it must outlive this object and the worker
    // that calls it.
    explicit GatedInstaller(setup::IPackageInstaller& real) : m_real(real) {}
    void SetInternalUi(int level) override { m_real.SetInternalUi(level); }
    void SetExternalUi(UiHandler handler, uint32_t filter, void* context) override
    {
        // The handler is kept here as well as passed on, so that InstallProduct can report
        // progress of its own before the real installer has started.
        m_handler = handler;
        m_context = context;
        m_real.SetExternalUi(handler, filter, context);
    }
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override
    {
        // The first message sets a total of 9 ticks and the second moves 4 of them: 4 / 9 is 44.4
        // %, which the bar shows as 44. The handler is called without a null check, so
        // SetExternalUi must have been given one before.
        m_handler(m_context, setup::msi::kMessageProgress, "1: 0 2: 9 3: 0");
        m_handler(m_context, setup::msi::kMessageProgress, "1: 2 2: 4");
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait tests m_open itself, so an Open() that came before the worker got here is not
        // lost, and a spurious wake-up does not let the install through.
        m_changed.wait(lock, [this] { return m_open; });
        m_handler(m_context, setup::msi::kMessageProgress, "1: 0 2: 9 3: 0");
        m_handler(m_context, setup::msi::kMessageProgress, "1: 2 2: -4");
        return m_real.InstallProduct(package, commandLine);
    }
    unsigned ConfigureProduct(const std::string& code, int level, int state) override
    {
        return m_real.ConfigureProduct(code, level, state);
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    setup::IPackageInstaller& m_real;
    UiHandler m_handler = nullptr;
    void* m_context = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Alternates between the two queues, the dx messages and Qt's events, because handling one can put
// work into the other. One pass over each could leave a reaction undelivered.
void pump()
{
    for (int i = 0; i < 5; ++i) {
        dxUser::PumpPending();
        QCoreApplication::processEvents();
    }
}

// Takes the pixels from the screen and not from the widget, so the picture holds what the X server
// really shows at the window's place.
QImage grabWindow(dxHwnd hwnd)
{
    const dxRect r = dxUser::GetWindowRect(hwnd);
    return ovtest::grabScreen(QRect(r.left, r.top, r.Width(), r.Height()));
}

// The result is in the window's own coordinates, as the click helper and the pixel checks expect.
// A control from x 100 to x 201 gives 150, as the division drops the half.
QPoint centre(const dxControl* control)
{
    return QPoint((control->Rect().left + control->Rect().right) / 2,
                  (control->Rect().top + control->Rect().bottom) / 2);
}

void click(QWidget* surface, const dxControl* control)
{
    // A failed ASSERT leaves only this helper. The test that called it goes on, so it checks the
    // effect of the click itself.
    ASSERT_NE(control, nullptr);
    QTest::mouseMove(surface, centre(control));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, centre(control));
    pump();
}

// Tells the skin's blue from the page behind it. White has a high blue value too, but its red of
// 255 fails the second condition.
bool isTheme(const QColor& c)
{
    return c.blue() > 150 && c.red() < 90;
}

TEST(InstallerScreenshotTest, theThreePagesOnAPlainXServer)
{
    // The screenshots and pixel checks need a real X server, so another Qt platform, such as
    // offscreen, fails here at once.
    ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
    ovtest::TempDir home;
    ovtest::ScopedEnv env;
    env.set("HOME", home.path());
    env.set("XDG_DATA_HOME", home.file("data"));
    env.set("XDG_CONFIG_HOME", home.file("config"));
    ASSERT_TRUE(setup::MakeDirs(home.file("pkg/")));
    ASSERT_TRUE(ovtest::buildClientPackage(home.file("pkg"), "client"));
    const std::string package = ovtest::readFile(home.file("pkg/client.msi"));
    setup::RegistryFile registry(home.file("config/orvan/registry.ini"));
    setup::LocalPackageInstaller real(registry);
    GatedInstaller gated(real);
    InstallerEnv installerEnv;
    installerEnv.packageInstaller = &gated;
    installerEnv.registry = &registry;
    // The environment gets a bare pointer into this string, so the string must stay unchanged for
    // as long as the app can install.
    installerEnv.package = package.data();
    installerEnv.packageSize = package.size();
    installerEnv.dataFolder = home.file("data");
    installerEnv.productCode = ovtest::kClientProductCode;
    std::vector<std::string> started;
    InstallerSeams seams;
    seams.runningClients = [] { return std::vector<RunningClient>{}; };
    seams.startClient = [&](const std::string& folder) {
        started.push_back(folder);
        return true;
    };

    dxQtDisplay display;
    // The display has to be in place before the app makes its window, as the window's surface is
    // asked from it below.
    dxUser::SetDisplay(&display);
    dxQtDisplay::UsePrimaryScreenWorkArea();
    auto app = std::make_unique<InstallerApp>(InstallerSkin(), installerEnv, seams);
    // A failed step must not leave the worker waiting at the gate.
    struct OpenOnExit {
        // Declared after app, so it is destroyed before app when an ASSERT leaves the test. The
        // gate is then open by the time the app is taken down.
        GatedInstaller& gate;
        ~OpenOnExit() { gate.Open(); }
    } openOnExit{gated};
    ASSERT_EQ(0, app->CreateMainWindow());
    const dxHwnd hwnd = app->WindowHandle();
    dxQtSurface* surface = display.Surface(hwnd);
    ASSERT_NE(surface, nullptr);
    pump();
    ASSERT_TRUE(ovtest::waitExposed(surface));
    CMainWnd& wnd = *app->Window();

    // Welcome, with the custom area and its path box.
    click(surface, wnd.FindControl(3002));
    ASSERT_TRUE(wnd.CustomAreaShown());
    PathBox* box = wnd.Box();
    ASSERT_NE(box, nullptr);
    box->SetText(home.file("Orvan"));
    ASSERT_TRUE(ovtest::waitExposed(box->Edit()));
    const QPoint install = centre(wnd.FindControl(1015));
    // The click returns before the new picture is sure to be on the screen, so the test polls a
    // pixel of the install button, 80 left of its centre, until it has the theme colour.
    ASSERT_TRUE(
        ovtest::waitFor([&] { return isTheme(grabWindow(hwnd).pixelColor(install.x() - 80, install.y())); }));
    const QImage welcome = grabWindow(hwnd);
    EXPECT_FALSE(ovtest::saveScreenshot(welcome, "installer-welcome").isEmpty());
    // The path box starts at (40, 453) in the window, so this pixel at (440, 463) lies 400 to the
    // right of its left edge and 10 below its top.
    EXPECT_EQ(QColor(Qt::white), welcome.pixelColor(40 + 400, 453 + 10)); // the path box's empty end

    // The close button asks first; the box is saved and answered with cancel.
    bool boxSeen = false;
    // The box is answered from a timer because the click on the close button does not return until
    // the box has been answered. Code placed after that click would come too late.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        CMsgBox* msgBox = CMsgBox::Showing();
        QWidget* boxSurface = msgBox && msgBox->GetHwnd() ? display.Surface(msgBox->GetHwnd()) : nullptr;
        // The timer can fire before the box has its surface or its controls. Such a tick does
        // nothing, and the next one, 50 ms later, tries again.
        if (!boxSurface || !msgBox->FindControl(1003) || boxSeen)
            return;
        // Marked and stopped before the waits below, so that a tick delivered during them cannot
        // answer the box a second time.
        boxSeen = true;
        answer.stop();
        ASSERT_TRUE(ovtest::waitExposed(boxSurface));
        const QPoint cancel = centre(msgBox->FindControl(1003));
        ASSERT_TRUE(ovtest::waitFor(
            [&] { return isTheme(grabWindow(msgBox->GetHwnd()).pixelColor(cancel.x() - 25, cancel.y())); }));
        EXPECT_FALSE(ovtest::saveScreenshot(grabWindow(msgBox->GetHwnd()), "installer-msgbox").isEmpty());
        click(boxSurface, msgBox->FindControl(1003));
    });
    answer.start();
    click(surface, wnd.FindControl(1002));
    // Shows that the box really appeared. Without this check, a close button that did nothing
    // would also leave the window standing and pass the next line.
    EXPECT_TRUE(boxSeen);
    ASSERT_TRUE(dxUser::IsWindow(hwnd));

    // Progress, held at 44 % by the gate.
    click(surface, wnd.FindControl(1015));
    ASSERT_EQ(1, wnd.Tabs()->CurrentIndex());
    const auto* bar = static_cast<const dxProgressCtrl*>(wnd.FindControl(2005));
    // The progress comes from the worker, so the messages must be pumped between the checks for
    // the bar to move.
    ASSERT_TRUE(ovtest::waitFor([&] {
        pump();
        return bar->Pos() == 44;
    })) << bar->Pos();
    // A point 20 pixels into the bar is in the filled part at 44 % if the bar is at least 46
    // pixels wide, as 0.44 * 46 is 20.2.
    const QPoint filled(bar->Rect().left + 20, (bar->Rect().top + bar->Rect().bottom) / 2);
    ASSERT_TRUE(ovtest::waitFor([&] { return isTheme(grabWindow(hwnd).pixelColor(filled)); }));
    EXPECT_FALSE(ovtest::saveScreenshot(grabWindow(hwnd), "installer-progress").isEmpty());

    // Finish.
    gated.Open();
    // The real installation runs now that the gate is open, hence the longer limit of 30 seconds.
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            pump();
            return wnd.Tabs()->CurrentIndex() == 2;
        },
        30000));
    const QPoint finish = centre(wnd.FindControl(1018));
    ASSERT_TRUE(
        ovtest::waitFor([&] { return isTheme(grabWindow(hwnd).pixelColor(finish.x() - 80, finish.y())); }));
    EXPECT_FALSE(ovtest::saveScreenshot(grabWindow(hwnd), "installer-finish").isEmpty());

    click(surface, wnd.FindControl(1018));
    // Closing takes several rounds of messages. The count bounds the loop, so a window that stays
    // fails the next check and does not hang the test.
    for (int i = 0; i < 500 && dxUser::IsWindow(hwnd); ++i)
        pump();
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    dxMSG msg;
    // Empties the message queue, so that nothing left by the closed window reaches a later user of
    // it.
    while (dxUser::PeekMessage(msg)) {
    }
    app->Finish();
    // The path was set without a separator at its end, but the client is started with the folder
    // ending in one.
    EXPECT_EQ((std::vector<std::string>{home.file("Orvan/")}), started);
    // The app goes first, while the display it was made on is still set. The display is a local
    // object, so the global pointer to it is cleared before the test returns.
    app.reset();
    dxUser::SetDisplay(nullptr);
    dxSkin::Instance().Close();
}

} // namespace

} // namespace installer_screenshot_test
