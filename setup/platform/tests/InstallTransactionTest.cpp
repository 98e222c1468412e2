// The all-or-nothing file swap the installer and the updater share: staged
// files swapped in and committed, rolled back on failure or on request, a
// run killed before its commit undone by the next one, and one transaction
// at a time in a folder.
#include "setup/platform/InstallTransaction.h"

#include "setup/platform/tests/TransactionKills.h"
#include "testing/TempDir.h"
#include "testing/upgrade/FolderSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    bool swapped;          // the files were swapped in before the end
    bool explicitRollback; // Rollback, else the object just ends
};

class InstallTransactionUndoTest : public InstallTransactionTest,
                                   public ::testing::WithParamInterface<UndoCase> {};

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

// A name with a line break would write two journal lines (and two records).
TEST_F(InstallTransactionTest, pathsOutsideTheFolderIntoItsOwnFoldersOrWithControlCharactersAreRefused)
{
    InstallTransaction transaction(dir.path());
    ASSERT_TRUE(transaction.Begin());
    for (const char* path : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "./a", "a/", ".ovupd-stage/x",
                             ".ovupd-aside/.journal", "a\nf ../../x", "tab\there", "del\x7f"})
        EXPECT_EQ(transaction.OpenStaged(path, 0644), -1) << path;
    const int fd = transaction.OpenStaged("a/b.txt", 0644);
    EXPECT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(transaction.Stage("Orvan", "new", 3, 0644));
    transaction.AddFolder("x\ny");
    transaction.KeepReplaced("Orvan", "u\nold");
    ASSERT_TRUE(transaction.SwapIn());
    transaction.Commit();
    EXPECT_FALSE(ovtest::fileExists(dir.file("x\ny")));
    EXPECT_FALSE(ovtest::fileExists(dir.file("u\nold")));
    EXPECT_TRUE(ovtest::fileExists(dir.file("a/b.txt")));
}

struct KillCase {
    const char* name;
    bool swapped;         // killed after the swap, before the commit
    bool byStaticRecover; // undone by Recover, else by the next Begin
};

class InstallTransactionKillTest : public InstallTransactionTest,
                                   public ::testing::WithParamInterface<KillCase> {};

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

// The whole update in one transaction: begin, stage, swap, commit.
void runUpdate(const std::string& folder)
{
    InstallTransaction transaction(folder);
    if (!transaction.Begin())
        return;
    for (const auto& [path, text] : {std::pair<std::string, std::string>{"Orvan", "new client"},
                                     {"lib/core.so", "new core"},
                                     {"ovupd", "new updater"},
                                     {"added/more/new.txt", "new"}})
        transaction.Stage(path, text.data(), text.size(), 0644);
    transaction.AddFolder("empty/folder");
    transaction.KeepReplaced("ovupd", "u.old");
    if (transaction.SwapIn())
        transaction.Commit();
}

// An installed folder with an updater kept from an earlier update.
void fillOld(const ovtest::TempDir& dir)
{
    ovtest::writeFile(dir.file("Orvan"), "old client");
    ::mkdir(dir.file("lib").c_str(), 0755);
    ovtest::writeFile(dir.file("lib/core.so"), "old core");
    ovtest::writeFile(dir.file("ovupd"), "old updater");
    ovtest::writeFile(dir.file("u.old"), "older updater");
}

// The steps of the whole update, by name, and the folder it leaves.
std::vector<std::string> updateSteps(std::map<std::string, std::string>* updated = nullptr)
{
    ovtest::TempDir steps;
    ovtest::TempDir whole;
    fillOld(whole);
    const int status =
        ovtest::runKilledAtTransactionStep([&] { runUpdate(whole.path()); }, 0, steps.file("names"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (updated)
        *updated = ovtest::folderSnapshot(whole.path());
    return ovtest::transactionSteps(steps.file("names"));
}

// The step number (from 1) of "done".
size_t doneStep(const std::vector<std::string>& names)
{
    return static_cast<size_t>(std::find(names.begin(), names.end(), "done") - names.begin()) + 1;
}

// A kill at every step of the swap and the commit, between the two renames
// of one file included: what the next start finds is the old folder or the
// new one, byte for byte, once Recover ran.
TEST(InstallTransactionStepTest, aKillAtAnyStepLeavesTheOldOrTheNewFolder)
{
    std::map<std::string, std::string> updated;
    const std::vector<std::string> names = updateSteps(&updated);
    ASSERT_LE(doneStep(names), names.size());
    // Four files replaced (the kept updater's name too), each in two renames.
    EXPECT_EQ(4, std::count(names.begin(), names.end(), "f aside"));
    EXPECT_EQ(4, std::count(names.begin(), names.end(), "f place"));
    for (size_t k = 1; k <= names.size(); ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k) + " (" + names[k - 1] + ")");
        ovtest::TempDir dir;
        fillOld(dir);
        const auto before = ovtest::folderSnapshot(dir.path());
        const int status =
            ovtest::runKilledAtTransactionStep([&] { runUpdate(dir.path()); }, static_cast<int>(k));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_NE(InstallTransaction::Recovery::kIncomplete, InstallTransaction::Recover(dir.path()));
        EXPECT_EQ(k > doneStep(names) ? updated : before, ovtest::folderSnapshot(dir.path()));
    }
    // The replaced updater is kept, in place of the one kept before.
    EXPECT_EQ(":old updater", updated["u.old"].substr(updated["u.old"].find(':')));
}

struct LinkCase {
    const char* name;
    const char* link;   // made in the folder, pointing at the outside folder (or a file there)
    const char* target; // below the outside folder, "" for itself
    bool swaps;         // the swap goes through (the link itself is replaced)
};

class InstallTransactionLinkTest : public InstallTransactionTest,
                                   public ::testing::WithParamInterface<LinkCase> {};

// A link in the folder never sends a write elsewhere: where a folder is
// needed it fails the swap, where a file goes it is replaced itself.
TEST_P(InstallTransactionLinkTest, nothingOutsideTheFolderIsWritten)
{
    const LinkCase& c = GetParam();
    ovtest::TempDir outside;
    ovtest::writeFile(outside.file("file"), "outside");
    const std::string link = dir.file(c.link);
    if (ovtest::fileExists(link)) {
        ASSERT_EQ(0, ::rename(link.c_str(), dir.file("moved").c_str()));
    }
    ASSERT_EQ(0, ::symlink((*c.target ? outside.file(c.target) : outside.path()).c_str(), link.c_str()));
    before = ovtest::folderSnapshot(dir.path());
    const auto outsideBefore = ovtest::folderSnapshot(outside.path());
    {
        InstallTransaction transaction(dir.path());
        ASSERT_TRUE(transaction.Begin());
        stageUpdate(transaction);
        EXPECT_EQ(c.swaps, transaction.SwapIn()) << transaction.Error();
        EXPECT_EQ(outsideBefore, ovtest::folderSnapshot(outside.path()));
        if (c.swaps) {
            struct stat st {};
            ASSERT_EQ(0, ::lstat(link.c_str(), &st));
            EXPECT_TRUE(S_ISREG(st.st_mode));
        }
    }
    EXPECT_EQ(before, ovtest::folderSnapshot(dir.path()));
    EXPECT_EQ(outsideBefore, ovtest::folderSnapshot(outside.path()));
}

INSTANTIATE_TEST_SUITE_P(Links, InstallTransactionLinkTest,
                         ::testing::Values(LinkCase{"folderOfAFile", "lib", "", false},
                                           LinkCase{"folderToMake", "added", "", false},
                                           LinkCase{"fileReplaced", "Orvan", "file", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that cannot be put back stay aside with the journal, and the folder
// takes no new transaction until they are back.
TEST(InstallTransactionStepTest, aRecoveryThatCannotPutBackKeepsTheJournalAndSaysSo)
{
    ovtest::TempDir killed;
    fillOld(killed);
    const auto old = ovtest::folderSnapshot(killed.path());
    // Killed as it was about to mark the swap done: new files in, old ones aside.
    const int step = static_cast<int>(doneStep(updateSteps()));
    ASSERT_TRUE(WIFSIGNALED(ovtest::runKilledAtTransactionStep([&] { runUpdate(killed.path()); }, step)));
    ASSERT_EQ("new core", ovtest::readFile(killed.file("lib/core.so")));
    // The folder of a replaced file turned into a link elsewhere.
    ovtest::TempDir outside;
    ASSERT_EQ(0, ::rename(killed.file("lib").c_str(), killed.file("lib.moved").c_str()));
    ASSERT_EQ(0, ::symlink(outside.path().c_str(), killed.file("lib").c_str()));

    EXPECT_EQ(InstallTransaction::Recovery::kIncomplete, InstallTransaction::Recover(killed.path()));
    EXPECT_TRUE(ovtest::listFolder(outside.path()).empty());
    EXPECT_EQ("old core", ovtest::readFile(killed.file(".ovupd-aside/lib/core.so")));
    EXPECT_TRUE(ovtest::fileExists(killed.file(".ovupd-aside/.journal")));
    InstallTransaction next(killed.path());
    EXPECT_FALSE(next.Begin());
    EXPECT_NE(std::string::npos, next.Error().find("could not be put back")) << next.Error();

    ASSERT_EQ(0, ::unlink(killed.file("lib").c_str()));
    ASSERT_EQ(0, ::rename(killed.file("lib.moved").c_str(), killed.file("lib").c_str()));
    EXPECT_EQ(InstallTransaction::Recovery::kRestored, InstallTransaction::Recover(killed.path()));
    EXPECT_EQ(old, ovtest::folderSnapshot(killed.path()));
}

} // namespace

} // namespace install_transaction_test
