// The ovupd program with its real engine on a real X server (Xvfb), driven as
// a user drives it: its progress window during a stalled download and its
// failure page after a failed one, whose rendered close button ends the run.
// The pictures are saved for review (screenshots/ovupd-program-*.png).
#include "setup/dx/dxControl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/ovupd/CMainWnd.h"
#include "setup/ovupd/OvupdSkin.h"
#include "setup/ovupd/TrayRecorder.h"
#include "setup/ovupd/UpgradeApp.h"
#include "setup/ovupd/tests/FakeEngine.h"
#include "setup/ovupd/tests/UpdaterProgramFixture.h"
#include "testing/LogReader.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/FolderSnapshot.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ZipBuilder.h"
#include "testing/gui/DesktopDriver.h"
#include "testing/gui/Screenshots.h"

#include <QColor>

namespace updater_desktop_test {
namespace {

using ovtest::DesktopDriver;
using ovtest::DesktopWindow;

const QString kTitle = QString::fromUtf8("Orvan升级");

// Where the layout puts a control, laid out the way the program lays it out
// (headless, in this process), on the progress page or after a failure.
QRect controlRect(int id, bool failed = false)
{
    dxUser::SetDisplay(nullptr);
    FakeEngine engine;
    QRect rect;
    {
        UpgradeApp app(engine, OvupdSkin(), [] { return std::make_unique<TrayRecorder>(); });
        app.ReadArguments({"ovupd", "-v", "2.7.3", "-d", "3.0.10"});
        if (app.CreateMainWindow() == 0) {
            if (failed)
                dxUser::PostMessage(app.WindowHandle(), UpgradeApp::kUpgradeEvent, IUpgradeEngine::kEvtError,
                                    0);
            dxUser::PumpPending();
            if (const dxControl* control = app.Window()->FindControl(id)) {
                const dxRect& r = control->Rect();
                rect = QRect(r.left, r.top, r.Width(), r.Height());
            }
        }
    }
    dxMSG msg;
    while (dxUser::PeekMessage(msg)) {
    }
    dxSkin::Instance().Close();
    return rect;
}

// The theme colour of the bar and the buttons.
bool isTheme(const QImage& image, const QPoint& at)
{
    if (image.isNull() || !image.rect().contains(at))
        return false;
    const QColor c = image.pixelColor(at);
    return c.blue() > 200 && c.red() < 80;
}

class UpdaterDesktopTest : public UpdaterProgramFixture {
protected:
    // The program's window once the picture shows what shown accepts.
    DesktopWindow WaitForWindow(const std::function<bool(const QImage&)>& shown)
    {
        return DesktopDriver::waitForWindow(
            kTitle, [&](const DesktopWindow& window) { return shown(DesktopDriver::grab(window)); }, 40000);
    }
};

TEST_F(UpdaterDesktopTest, theProgressWindowShowsAStalledDownload)
{
    const QRect bar = controlRect(2001);
    ASSERT_FALSE(bar.isEmpty());
    server.setSlow(true);
    OfferFile("patch.zip", PatchArchive(), false);
    Start({"-v", "2.7.3", "-d", "3.0.10"});
    // Half the file came: the bar is filled to a quarter, the rest is track.
    const QPoint filled(bar.left() + bar.width() / 8, bar.center().y());
    const DesktopWindow window = WaitForWindow([&](const QImage& shown) { return isTheme(shown, filled); });
    ASSERT_TRUE(window.valid());
    const QImage shown = DesktopDriver::grab(window);
    EXPECT_FALSE(ovtest::saveScreenshot(shown, "ovupd-program-progress").isEmpty());
    EXPECT_EQ(shown.size(), QSize(436, 280));
    EXPECT_FALSE(isTheme(shown, QPoint(bar.left() + bar.width() * 3 / 4, bar.center().y())));
    EXPECT_FALSE(DesktopDriver::isBlank(shown));
}

TEST_F(UpdaterDesktopTest, aFailedDownloadShowsTheFailurePageWhoseCloseEndsTheRun)
{
    const QRect close = controlRect(1015, true);
    ASSERT_FALSE(close.isEmpty());
    server.setAlwaysFail(true);
    OfferFile("patch.zip", PatchArchive(), false);
    const pid_t pid = Start();
    const QPoint face(close.center().x() - 25, close.center().y());
    const DesktopWindow window = WaitForWindow([&](const QImage& shown) { return isTheme(shown, face); });
    ASSERT_TRUE(window.valid());
    EXPECT_FALSE(ovtest::saveScreenshot(DesktopDriver::grab(window), "ovupd-program-failed").isEmpty());
    EXPECT_TRUE(ovtest::logHasLine(RunLogLines(), {"md5 not compare"}));

    ASSERT_TRUE(DesktopDriver::click(window, close.center()));
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
}

// Closed by the window manager while it unpacks: the install ends cancelled
// and rolled back, or completed, never half done, and only then does the
// client start again.
TEST_F(UpdaterDesktopTest, aWindowManagerCloseDuringTheInstallEndsItBeforeTheClientStarts)
{
    const std::string client = ovtest::readFile(ovtest::standInProgram());
    const std::string newClient = client + std::string("\0new", 4);
    const std::string zip = home.file("patch.zip");
    ASSERT_TRUE(ovtest::writeZip(zip, {{"files\\Orvan", newClient},
                                       {"files\\readme.txt", "patched"},
                                       {"files\\last.bin", ovtest::incompressible(48 << 20)}}));
    OfferFile("patch.zip", ovtest::readFile(zip), false);
    const auto before = ovtest::folderSnapshot(program.path());
    const pid_t pid = Start();
    const DesktopWindow window = WaitForWindow([](const QImage& shown) { return !shown.isNull(); });
    ASSERT_TRUE(window.valid());
    const std::string staged = ProgramFile(".ovupd-stage/last.bin");
    ASSERT_TRUE(ovtest::waitUntil([&] { return ovtest::fileExists(staged); }, 60000));
    ASSERT_TRUE(DesktopDriver::requestClose(window));
    // The client starts once the install has ended and its staging is gone.
    bool stagedWhenStarted = false;
    ASSERT_TRUE(ovtest::waitUntil(
        [&] {
            const bool started = ovtest::fileExists(ProgramFile("Orvan.args"));
            stagedWhenStarted = stagedWhenStarted || (started && ovtest::fileExists(ProgramFile(".ovupd-stage")));
            return started;
        },
        60000));
    EXPECT_FALSE(stagedWhenStarted);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(ClientArguments(10000), "/noupd\n");
    auto after = ovtest::folderSnapshot(program.path());
    after.erase("Orvan.args");
    after.erase("Orvan.env");
    after.erase("Orvan.uid");
    const std::vector<std::string> lines = RunLogLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"COVUpgrade::Cancel\tend"}));
    if (ovtest::logHasLine(lines, {"COVUpgrade::thd_run_install\tend [r]:0"})) {
        EXPECT_EQ(ovtest::readFile(ProgramFile("Orvan")), newClient);
        EXPECT_EQ(ovtest::readFile(ProgramFile("readme.txt")), "patched");
        EXPECT_EQ(ovtest::readFile(ProgramFile("last.bin")).size(), size_t(48) << 20);
    } else {
        EXPECT_EQ(before, after);
    }
}

} // namespace
} // namespace updater_desktop_test
