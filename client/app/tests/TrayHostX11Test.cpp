// The tray icon on a real X display: a tray host that starts after the
// client still gets the icon.
#include "client/app/TrayIcon.h"
#include "testing/FreshProcess.h"
#include "testing/gui/TrayHost.h"
#include "testing/gui/Waits.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tray_host_x11_test {

namespace {

using ovtest::TrayHost;

TEST(TrayHostX11Test, aTrayHostThatStartsAfterTheClientGetsTheIcon)
{
    // No tray host, nor the icon of an earlier round of the process.
    if (!ovtest::inFreshProcess())
        return;
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host runs already";
    TrayIcon tray(nullptr);
    tray.showWhenHosted();
    EXPECT_FALSE(tray.isVisible());

    TrayHost host;
    ASSERT_TRUE(host.start());
    // It is looked for again every few seconds.
    const int bound = 10 * TrayIcon::kHostPollMs;
    EXPECT_TRUE(ovtest::waitFor([&] { return tray.isVisible(); }, bound));
    EXPECT_TRUE(ovtest::waitFor([&] { return !host.dockRequests().empty(); }, bound));
}

} // namespace

} // namespace tray_host_x11_test
