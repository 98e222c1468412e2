#include "migrate/tests/MigProgram.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/TestTime.h"
#include "testing/gui/DesktopDriver.h"
#include "testing/gui/Screenshots.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace migrate_window_xvfb_test {

namespace {

using ovtest::DesktopDriver;
using ovtest::DesktopWindow;

const QString kTitle = QStringLiteral("Orvan 数据升级");
const int kWaitMs = 20000;

bool isProgressWindow(const DesktopWindow& window)
{
    return window.geometry.size() == QSize(300, 75);
}

// The program on the virtual display: its progress window, then the box that
// reports a migration left unfinished; the OK button ends it with -1. The
// other strategies still ran.
TEST(MigrateWindowXvfbTest, aFailedMigrationShowsItsBoxOverTheProgressWindowAndEndsWithMinusOne)
{
    migtest::MigTestHome home;
    migtest::MigProgram program;
    const std::string damaged = home.makeAccount("13800000000", 2);
    ovtest::writeFile(damaged + "/1002.db3", std::string(4096, 'x'));
    home.setRootVersion(2);

    QProcess process;
    process.start(QString::fromStdString(program.path()), {"-orvan"});
    ASSERT_TRUE(process.waitForStarted(ovtest::scaled(30000)));

    const DesktopWindow progress = DesktopDriver::waitForWindow(kTitle, isProgressWindow, kWaitMs);
    ASSERT_TRUE(progress.valid());
    // Centred on the 1280 by 800 screen.
    EXPECT_EQ(QPoint(640, 400), progress.geometry.center() + QPoint(1, 1));
    const QImage picture = DesktopDriver::grabPainted(progress, kWaitMs);
    EXPECT_EQ(QSize(300, 75), picture.size());
    EXPECT_FALSE(DesktopDriver::isBlank(picture));
    ovtest::saveScreenshot(picture, "OrvanMigrate-progress");

    const DesktopWindow box = DesktopDriver::waitForWindow(
        kTitle, [](const DesktopWindow& window) { return !isProgressWindow(window); }, kWaitMs);
    ASSERT_TRUE(box.valid());
    ovtest::saveScreenshot(DesktopDriver::grabPainted(box, kWaitMs), "OrvanMigrate-failure");
    EXPECT_TRUE(process.state() == QProcess::Running);

    // The box's OK button is its default: pointer on the box, then Return.
    ASSERT_TRUE(DesktopDriver::click(box, QPoint(box.geometry.width() / 2, 20)));
    ASSERT_TRUE(DesktopDriver::key("Return"));
    ASSERT_TRUE(process.waitForFinished(ovtest::scaled(kWaitMs)));
    EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
    EXPECT_EQ(255, process.exitCode());

    const std::string printed = process.readAllStandardOutput().toStdString();
    EXPECT_NE(std::string::npos,
              printed.find("DataFormatOk UNKNOWN_ERROR[26]: file is not a database " + damaged + "/1002.db3"))
        << printed;
    EXPECT_NE(std::string::npos, printed.find("CStrategy6 end!!!DB update end."));
}

} // namespace

} // namespace migrate_window_xvfb_test
