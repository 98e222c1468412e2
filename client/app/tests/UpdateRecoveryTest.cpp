// The program started on a folder where an update was killed at any step of
// its swap (between the two renames of one file included): before its login
// window shows, the folder is the old one or the new one, byte for byte.
#include "setup/platform/InstallTransaction.h"
#include "setup/platform/tests/TransactionKills.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/gui/ArgLogScript.h"
#include "testing/gui/DesktopDriver.h"
#include "testing/gui/ProgramFolder.h"
#include "testing/upgrade/FolderSnapshot.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace update_recovery_test {
namespace {

using Snapshot = std::map<std::string, std::string>;

// The update: a new client (the same program with bytes after it, so that it
// runs), new notes, a new updater (the old one kept as "u.old") and a file in
// a new folder.
void runUpdate(const std::string& folder)
{
    setup::InstallTransaction transaction(folder);
    if (!transaction.Begin())
        return;
    const std::string client = ovtest::readFile(folder + "/Orvan") + std::string("\0new", 4);
    transaction.Stage("Orvan", client.data(), client.size(), 0755);
    transaction.Stage("readme.txt", "new notes", 9, 0644);
    transaction.Stage("ovupd", "#!/bin/sh\nexit 0\n", 17, 0755);
    transaction.Stage("lib/extra.txt", "extra", 5, 0644);
    transaction.KeepReplaced("ovupd", "u.old");
    if (transaction.SwapIn())
        transaction.Commit();
}

// What the update and the client's start could touch: the update's files and
// the transaction's own folders.
Snapshot updated(const Snapshot& all)
{
    Snapshot part;
    for (const auto& [path, content] : all) {
        for (const char* prefix : {"Orvan", "readme.txt", "ovupd", "u.old", "lib/", ".ovupd-"})
            if (path.rfind(prefix, 0) == 0)
                part[path] = content;
    }
    return part;
}

class UpdateRecoveryTest : public ::testing::Test {
protected:
    // A folder as the installer leaves it, with notes beside the program.
    void install(const ovtest::TempDir& folder)
    {
        ASSERT_TRUE(ovtest::installProgram(QString::fromStdString(folder.path()),
                                           "tests/programs/2.7.2/Orvan", false));
        ovtest::writeFile(folder.file("config/app.cfg"),
                          R"({"cms_url":"http://127.0.0.1:9/","data_folder_name":"Orvan"})");
        ovtest::writeFile(folder.file("readme.txt"), "old notes");
        ovtest::installArgLogScript(QString::fromStdString(folder.path()), "ovupd");
    }
    // The program's folder when its login window shows.
    Snapshot startAndSnapshot(const ovtest::TempDir& folder)
    {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home.path()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::ForwardedChannels);
        client.start(QString::fromStdString(folder.file("Orvan")), {"/noupd"});
        EXPECT_TRUE(client.waitForStarted(ovtest::scaled(30000)));
        const ovtest::DesktopWindow logIn = ovtest::DesktopDriver::waitForWindow(
            "Orvan",
            [](const ovtest::DesktopWindow& window) { return window.geometry.size() == QSize(550, 320); },
            ovtest::scaled(60000));
        const Snapshot seen = ovtest::folderSnapshot(folder.path());
        EXPECT_TRUE(logIn.valid()) << "no login window";
        ::kill(static_cast<pid_t>(client.processId()), SIGTERM);
        if (!client.waitForFinished(ovtest::scaled(30000))) {
            client.kill();
            client.waitForFinished(ovtest::scaled(30000));
        }
        return seen;
    }

    ovtest::TempDir home;
};

TEST_F(UpdateRecoveryTest, theClientRepairsAKilledUpdateBeforeItsLoginWindow)
{
    ovtest::TempDir steps;
    Snapshot updatedFolder;
    {
        ovtest::TempDir whole;
        install(whole);
        const int status =
            ovtest::runKilledAtTransactionStep([&] { runUpdate(whole.path()); }, 0, steps.file("names"));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        updatedFolder = updated(ovtest::folderSnapshot(whole.path()));
    }
    const std::vector<std::string> names = ovtest::transactionSteps(steps.file("names"));
    const size_t done =
        static_cast<size_t>(std::find(names.begin(), names.end(), "done") - names.begin()) + 1;
    ASSERT_LE(done, names.size());
    for (size_t k = 1; k <= names.size(); ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k) + " (" + names[k - 1] + ")");
        ovtest::TempDir folder;
        install(folder);
        const Snapshot before = updated(ovtest::folderSnapshot(folder.path()));
        const int status =
            ovtest::runKilledAtTransactionStep([&] { runUpdate(folder.path()); }, static_cast<int>(k));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(k > done ? updatedFolder : before, updated(startAndSnapshot(folder)));
    }
}

} // namespace
} // namespace update_recovery_test
