// The all-or-nothing file swap the installer and the updater share: staged
// files swapped in and committed, rolled back on failure or on request, a
// run killed before its commit undone by the next one, and one transaction
// at a time in a folder.
#include "setup/platform/InstallTransaction.h"

#include "testing/TempDir.h"
#include "testing/upgrade/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace install_transaction_test {

namespace {

using setup::InstallTransaction;

class InstallTransactionTest : public ::testing::Test {
protected:
    // An installed folder: a client, a library in a folder, the updater.
    void SetUp() override
    {
        ovtest::writeFile(dir.file("Orvan"), "old client");
        ASSERT_EQ(0, ::mkdir(dir.file("lib").c_str(), 0755));
        ovtest::writeFile(dir.file("lib/core.so"), "old core");
        ovtest::writeFile(dir.file("ovupd"), "old updater");
        before = ovtest::folderSnapshot(dir.path());
    }
    // A new client, core and updater, a new file in a new folder and an
    // empty new folder, staged.
    static void stageUpdate(InstallTransaction& transaction)
    {
        for (const auto& [path, text] : {std::pair<std::string, std::string>{"Orvan", "new client"},
                                         {"lib/core.so", "new core"},
                                         {"ovupd", "new updater"},
                                         {"added/more/new.txt", "new"}})
            ASSERT_TRUE(transaction.Stage(path, text.data(), text.size(), 0644)) << path;
        transaction.AddFolder("empty/folder");
        transaction.KeepReplaced("ovupd", "u.old");
    }
    void expectUpdated() const
    {
        EXPECT_EQ(ovtest::readFile(dir.file("Orvan")), "new client");
        EXPECT_EQ(ovtest::readFile(dir.file("lib/core.so")), "new core");
        EXPECT_EQ(ovtest::readFile(dir.file("ovupd")), "new updater");
        EXPECT_EQ(ovtest::readFile(dir.file("added/more/new.txt")), "new");
    }

    ovtest::TempDir dir;
    std::map<std::string, std::string> before;
};

TEST_F(InstallTransactionTest, aCommitKeepsTheNewFilesAndOnlyTheOldFileToKeep)
{
    {
        InstallTransaction transaction(dir.path());
        ASSERT_TRUE(transaction.Begin());
        stageUpdate(transaction);
        auto staged = ovtest::folderSnapshot(dir.path());
        for (auto it = staged.begin(); it != staged.end();)
            it = it->first.rfind(".ovupd-stage/", 0) == 0 ? staged.erase(it) : std::next(it);
        EXPECT_EQ(before, staged) << "staging writes only into its own folder";
        ASSERT_TRUE(transaction.SwapIn());
        expectUpdated();
        transaction.Commit();
    }
    expectUpdated();
    EXPECT_EQ(ovtest::readFile(dir.file("u.old")), "old updater");
    struct stat st {};
    EXPECT_EQ(0, ::stat(dir.file("empty/folder").c_str(), &st));
    const auto after = ovtest::folderSnapshot(dir.path());
    EXPECT_EQ(after.count(".ovupd-stage/") + after.count(".ovupd-aside/"), 0u);
    InstallTransaction::Recover(dir.path());
    EXPECT_EQ(after, ovtest::folderSnapshot(dir.path())) << "a committed swap is not undone";
}

struct UndoCase {
    const char* name;
    bool swapped;  // the files were swapped in before the end
    bool explicitRollback; // Rollback, else the object just ends
};

class InstallTransactionUndoTest : public InstallTransactionTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(InstallTransactionUndoTest, anUncommittedTransactionLeavesTheFolderAsItWas)
{
    {
        InstallTransaction transaction(dir.path() + "/");
        ASSERT_TRUE(transaction.Begin());
        stageUpdate(transaction);
        if (GetParam().swapped) {
            ASSERT_TRUE(transaction.SwapIn());
            expectUpdated();
        }
        if (GetParam().explicitRollback)
            transaction.Rollback();
    }
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Ends, InstallTransactionUndoTest,
                         ::testing::Values(UndoCase{"stagedThenEnded", false, false},
                                           UndoCase{"swappedThenRolledBack", true, true},
                                           UndoCase{"swappedThenEnded", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder where a file goes is not moved: the swap fails at it and puts
// back every file it had already replaced.
TEST_F(InstallTransactionTest, aFolderWhereAFileGoesFailsTheSwapAndChangesNothing)
{
    ASSERT_EQ(0, ::mkdir(dir.file("zzz").c_str(), 0755));
    ovtest::writeFile(dir.file("zzz/kept.txt"), "user's");
    before = ovtest::folderSnapshot(dir.path());
    InstallTransaction transaction(dir.path());
    ASSERT_TRUE(transaction.Begin());
    stageUpdate(transaction);
    ASSERT_TRUE(transaction.Stage("zzz", "file", 4, 0644));
    EXPECT_FALSE(transaction.SwapIn());
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.path()));
}

TEST_F(InstallTransactionTest, pathsOutsideTheFolderOrIntoItsOwnFoldersAreRefused)
{
    InstallTransaction transaction(dir.path());
    ASSERT_TRUE(transaction.Begin());
    for (const char* path : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "./a", "a/", ".ovupd-stage/x",
                             ".ovupd-aside/.journal"})
        EXPECT_EQ(transaction.Stage(path), "") << path;
    EXPECT_NE(transaction.Stage("a/b.txt"), "");
}

struct KillCase {
    const char* name;
    bool swapped;       // killed after the swap, before the commit
    bool byStaticRecover; // undone by Recover, else by the next Begin
};

class InstallTransactionKillTest : public InstallTransactionTest, public ::testing::WithParamInterface<KillCase> {};

// A process killed with its transaction open leaves the staging (and, after
// the swap, the new files in place with the old ones aside); the next
// transaction or Recover puts the folder back byte for byte.
TEST_P(InstallTransactionKillTest, aRunKilledBeforeItsCommitIsUndoneByTheNext)
{
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        InstallTransaction transaction(dir.path());
        bool ok = transaction.Begin();
        stageUpdate(transaction);
        if (ok && GetParam().swapped)
            ok = transaction.SwapIn();
        if (ok)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed before its kill";
    EXPECT_TRUE(ovtest::fileExists(dir.file(".ovupd-stage")));
    if (GetParam().swapped)
        expectUpdated();
    if (GetParam().byStaticRecover) {
        InstallTransaction::Recover(dir.path());
    } else {
        InstallTransaction next(dir.path());
        ASSERT_TRUE(next.Begin());
        next.Rollback();
    }
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Kills, InstallTransactionKillTest,
                         ::testing::Values(KillCase{"whileStagingThenBegin", false, false},
                                           KillCase{"afterSwapThenBegin", true, false},
                                           KillCase{"afterSwapThenRecover", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// While one transaction holds the folder, another cannot begin there and
// Recover leaves its swap alone; once it ended, the folder is free.
TEST_F(InstallTransactionTest, oneTransactionAtATimeHoldsTheFolder)
{
    InstallTransaction first(dir.path());
    ASSERT_TRUE(first.Begin());
    stageUpdate(first);
    ASSERT_TRUE(first.SwapIn());
    InstallTransaction second(dir.path());
    EXPECT_FALSE(second.Begin());
    InstallTransaction::Recover(dir.path());
    expectUpdated();
    first.Commit();
    EXPECT_TRUE(second.Begin());
    second.Rollback();
    expectUpdated();
}

} // namespace

} // namespace install_transaction_test
