// The updater's window on a real X server (Xvfb) through the Qt display: its
// progress and failure pages are saved for review (screenshots/ovupd-*.png),
// and the rendered close button is clicked through Qt's mouse events.
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/dx/qt/dxQtDisplay.h"
#include "setup/dx/qt/dxQtSurface.h"
#include "setup/ovupd/CMainWnd.h"
#include "setup/ovupd/OvupdSkin.h"
#include "setup/ovupd/TrayRecorder.h"
#include "setup/ovupd/UpgradeApp.h"
#include "setup/ovupd/tests/FakeEngine.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace updater_screenshot_test {

namespace {

// Alternates the dxUser queue with Qt's own event queue, since handling one can leave work for the
// other. The five rounds are a fixed bound, so what depends on the X server still has to be polled
// with waitFor.
void pump()
{
    for (int i = 0; i < 5; ++i) {
        dxUser::PumpPending();
        QCoreApplication::processEvents();
    }
}

// Pixel (0, 0) of the result is the window's top left corner, so control rectangles index the
// image directly.
QImage grabWindow(dxHwnd hwnd)
{
    const dxRect r = dxUser::GetWindowRect(hwnd);
    return ovtest::grabScreen(QRect(r.left, r.top, r.Width(), r.Height()));
}

TEST(UpdaterScreenshotTest, progressAndFailurePagesOnAPlainXServer)
{
    ASSERT_EQ(QString("xcb"), QGuiApplication::platformName());
    dxQtDisplay display;
    dxUser::SetDisplay(&display);
    dxQtDisplay::UsePrimaryScreenWorkArea();
    FakeEngine engine;
    auto app =
        std::make_unique<UpgradeApp>(engine, OvupdSkin(), [] { return std::make_unique<TrayRecorder>(); });
    app->ReadArguments({"ovupd", "-v", "2.7.3", "-d", "2.7.4"});
    ASSERT_EQ(app->CreateMainWindow(), 0);
    const dxHwnd hwnd = app->WindowHandle();
    dxQtSurface* surface = display.Surface(hwnd);
    ASSERT_NE(surface, nullptr);
    pump();
    ASSERT_TRUE(ovtest::waitExposed(surface));

    // Type 4 is download progress: 60 percent puts the bar at 30, so a point 20 pixels from its
    // left end is filled on any bar wider than about 67 pixels.
    dxUser::PostMessage(hwnd, UpgradeApp::kUpgradeEvent, 4, 60);
    pump();
    const dxControl* bar = app->Window()->FindControl(2001);
    const QPoint filled(bar->Rect().left + 20, (bar->Rect().top + bar->Rect().bottom) / 2);
    // The bar shows on the screen in the theme colour once the server painted it.
    ASSERT_TRUE(ovtest::waitFor([&] {
        return grabWindow(hwnd).pixelColor(filled).blue() > 200 &&
               grabWindow(hwnd).pixelColor(filled).red() < 80;
    }));
    const QImage progress = grabWindow(hwnd);
    EXPECT_FALSE(ovtest::saveScreenshot(progress, "ovupd-progress").isEmpty());
    EXPECT_EQ(progress.pixelColor(218, 240), QColor(Qt::white));

    dxUser::PostMessage(hwnd, UpgradeApp::kUpgradeEvent, 8, 0);
    pump();
    const dxControl* close = app->Window()->FindControl(1015);
    const QPoint closeAt((close->Rect().left + close->Rect().right) / 2,
                         (close->Rect().top + close->Rect().bottom) / 2);
    // Polling for the button's colour makes sure the failure page has reached the screen before it
    // is saved and clicked.
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return grabWindow(hwnd).pixelColor(closeAt.x() - 25, closeAt.y()).blue() > 200; }));
    EXPECT_FALSE(ovtest::saveScreenshot(grabWindow(hwnd), "ovupd-failed").isEmpty());

    QTest::mouseMove(surface, closeAt);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, closeAt);
    pump();
    EXPECT_EQ(engine.Count("Cancel"), 1);
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    // Takes out what closing the window left in the queue, which would otherwise outlive this
    // test.
    dxMSG msg;
    while (dxUser::PeekMessage(msg)) {
    }
    // The app goes while its display is still installed, and dxUser must then drop its pointer to
    // the local display before that goes out of scope.
    app.reset();
    dxUser::SetDisplay(nullptr);
    dxSkin::Instance().Close();
}

} // namespace

} // namespace updater_screenshot_test
