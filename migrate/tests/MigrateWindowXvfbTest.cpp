#include "migrate/tests/MigProgram.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/TestTime.h"
#include "testing/gui/DesktopDriver.h"
#include "testing/gui/Screenshots.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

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

struct Failed {
    std::string printed;
    int exitCode = -1;
};

// Runs the program to the box that reports a migration left unfinished,
// saves its pictures under the name, and presses the box's OK button.
Failed runToFailureBox(const migtest::MigProgram& program, const QString& name)
{
    Failed failed;
    QProcess process;
    process.start(QString::fromStdString(program.path()), {"-orvan"});
    EXPECT_TRUE(process.waitForStarted(ovtest::scaled(30000)));

    const DesktopWindow progress = DesktopDriver::waitForWindow(kTitle, isProgressWindow, kWaitMs);
    EXPECT_TRUE(progress.valid());
    // Centred on the 1280 by 800 screen.
    EXPECT_EQ(QPoint(640, 400), progress.geometry.center() + QPoint(1, 1));
    const QImage picture = DesktopDriver::grabPainted(progress, kWaitMs);
    EXPECT_EQ(QSize(300, 75), picture.size());
    EXPECT_FALSE(DesktopDriver::isBlank(picture));
    ovtest::saveScreenshot(picture, name + "-progress");

    const DesktopWindow box = DesktopDriver::waitForWindow(
        kTitle, [](const DesktopWindow& window) { return !isProgressWindow(window); }, kWaitMs);
    EXPECT_TRUE(box.valid());
    ovtest::saveScreenshot(DesktopDriver::grabPainted(box, kWaitMs), name + "-failure");
    EXPECT_TRUE(process.state() == QProcess::Running);

    // The box's OK button is its default: the box gets the keyboard, then Return.
    EXPECT_TRUE(DesktopDriver::activate(box));
    EXPECT_TRUE(DesktopDriver::key("Return"));
    EXPECT_TRUE(process.waitForFinished(ovtest::scaled(kWaitMs)));
    EXPECT_EQ(QProcess::NormalExit, process.exitStatus());
    failed.exitCode = process.exitCode();
    failed.printed = process.readAllStandardOutput().toStdString();
    return failed;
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

    const Failed failed = runToFailureBox(program, "OrvanMigrate");
    EXPECT_EQ(255, failed.exitCode);
    EXPECT_NE(std::string::npos,
              failed.printed.find("DataFormatOk UNKNOWN_ERROR[26]: file is not a database " + damaged +
                                  "/1002.db3"))
        << failed.printed;
    EXPECT_NE(std::string::npos, failed.printed.find("CStrategy6 end!!!DB update end."));
}

// An account whose message database is a link is never read or written
// through it: it is left behind and named, the run reports no success and the
// user's 1000.db3 keeps its version, so the next run comes back to it.
TEST(MigrateWindowXvfbTest, anAccountWithALinkedDatabaseIsLeftBehindAndNamed)
{
    migtest::MigTestHome home;
    migtest::MigProgram program;
    ovtest::TempDir outside;
    const std::string linked = home.makeAccount("13800000000", 2);
    const std::string plain = home.makeAccount("13900000000", 2);
    ASSERT_EQ(0, ::rename((linked + "/1002.db3").c_str(), outside.file("1002.db3").c_str()));
    ASSERT_EQ(0, ::symlink(outside.file("1002.db3").c_str(), (linked + "/1002.db3").c_str()));
    const std::string outsideBefore = ovtest::readFile(outside.file("1002.db3"));
    home.setRootVersion(2);

    const Failed failed = runToFailureBox(program, "OrvanMigrate-linked");
    EXPECT_EQ(255, failed.exitCode);
    EXPECT_NE(std::string::npos, failed.printed.find("no regular file, left behind " + linked + "/1002.db3"))
        << failed.printed;
    EXPECT_EQ(outsideBefore, ovtest::readFile(outside.file("1002.db3")));
    EXPECT_EQ("2", migtest::dataFormat(linked + "/1001.db3"));
    EXPECT_EQ("6", migtest::dataFormat(plain + "/1002.db3"));
    EXPECT_EQ("2", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
}

} // namespace

} // namespace migrate_window_xvfb_test
