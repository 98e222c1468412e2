/*
 * Runs the SQLite database base class on real files in a temporary folder: opening, error
 * handling, restoring from a backup, copying and one-parameter queries. Most damage is simulated
 * by calling the error callback with a chosen code on a healthy open database, so the code and not
 * the file content decides what happens. The fixture fixes the clock and captures the error
 * report, which makes the names of files set aside and the reported text predictable. The tests
 * then look at what is left: the files, the log lines, the connection state and the values read
 * back.
 */
#include "core/db/ModuleDBBase.h"

#include "common/util/OHelperTime.h"
#include "core/base/SQLite3BugReport.h"
#include "core/base/SQlite3Command.h"
#include "core/base/SQlite3Query.h"
#include "core/db/tests/StorageTestSupport.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/ThreadState.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>

namespace module_db_core_test {

namespace {

using namespace ovtest;
using storagetest::StorageLogTest;

// The smallest usable subclass. It opens up the connection and the lock to the tests and counts
// how often the upgrade check is reached.
class SampleDB : public ModuleDBBase<SampleDB> {
public:
    bool dbUpgradeCheckdb(const std::string&) override
    {
        // The count tells a failed open, which must not get here, from a good one, which gets here
        // once.
        ++checks;
        return true;
    }
    sqlite3* Handle() const { return connection.handle(); }
    SQlite3Connection& Connection() { return connection; }
    // Stands for a running operation of a subclass.
    ExclusiveLock HoldLock() { return ExclusiveLock(lock); }
    int checks = 0;
};

std::string g_reported;
// -1 means that no report came, since a delivered text has a length of 0 or more. The handler is a
// plain function without a context, so its results have to live in globals.
int g_reportedLength = -1;

void recordReport(const char* text, int length)
{
    // The text is copied up to its terminator and the length is kept apart, so tests can check
    // that the two agree.
    g_reported = text;
    g_reportedLength = length;
}

// Names of files set aside carry whole seconds, so this time appears in them as 1700000000 and the
// 123 milliseconds are dropped.
const int64_t kFixedNowMs = 1700000000123;
int64_t fixedWallMs()
{
    return kFixedNowMs;
}

class ModuleDBCoreTest : public StorageLogTest {
protected:
    void SetUp() override
    {
        // Both globals outlive a test, so what an earlier one captured has to go first.
        g_reported.clear();
        g_reportedLength = -1;
        SetSQLite3BugReportHandler(&recordReport);
        clock.wallMs = &fixedWallMs;
        OHelper::SetClockSource(&clock);
        path = dir.file("sample.db3");
    }
    void TearDown() override
    {
        // The handler and the clock are set for the whole process, and the clock source is a
        // member of this fixture. Leaving its pointer behind would let later code read a destroyed
        // object.
        SetSQLite3BugReportHandler(nullptr);
        OHelper::SetClockSource(nullptr);
    }
    std::vector<std::string> logLines() const { return readLogLines(logFile()); }
    size_t logCount() const { return logLines().size(); }
    std::string errName(int code) const
    {
        // For code 11 this gives "sample.db3.1700000000.code-11.err" in the test's folder.
        return path + "." + std::to_string(kFixedNowMs / 1000) + ".code-" + std::to_string(code) + ".err";
    }
    // A database with one table t(v) holding the given value.
    void makeDatabase(const std::string& file, int value)
    {
        // The object is local, so it is gone before the calling test opens the same file.
        SampleDB db;
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(db.OpenByName(file));
        db.ExecuteSQL("create table t(v INT);");
        db.ExecWithInt("insert into t values(?);", value);
    }

    TempDir dir;
    std::string path;
    OHelper::ClockSource clock;
};

TEST_F(ModuleDBCoreTest, callbackWithoutCodeOrHandleChangesNothing)
{
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    const size_t before = logCount();
    // Three calls that must be ignored: no error code, no handle, and SQLITE_DONE, which reports
    // normal completion.
    db.OnSQLiteError(0, db.Handle(), "x");
    db.OnSQLiteError(SQLITE_CORRUPT, nullptr, "x");
    db.OnSQLiteError(SQLITE_DONE, db.Handle(), "x");
    EXPECT_EQ(logCount(), before);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(g_reportedLength, -1);
}

TEST_F(ModuleDBCoreTest, constraintAndRowCodesAreWarnings)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // With the unique index, a second row with value 1 breaks a constraint. That is code 19, and
    // the insert reports 0 changed rows instead of throwing.
    db.ExecuteSQL("create unique index u on t(v);");
    EXPECT_EQ(db.ExecWithInt("insert into t values(?);", 1), 0);
    EXPECT_TRUE(logHasLine(logLines(), {"[WARN]", "Warning >>> code=19, message="}));
    // Executing a select as a command stops at its first row, so SQLite answers SQLITE_ROW (100).
    // This is logged as a warning and does not throw.
    SQlite3Command command(&db.Connection(), "select v from t;");
    EXPECT_NO_THROW(command.execute());
    EXPECT_TRUE(logHasLine(logLines(), {"[WARN]", "Warning >>> code=100,", ">>execute(SQLITE_ROW)"}));
    EXPECT_TRUE(db.IsOpen());
}

TEST_F(ModuleDBCoreTest, checkDBErrorStoresAndLogsTheLastCode)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    EXPECT_FALSE(db.HasDBError());
    const size_t before = logCount();
    // Without an error the check returns 0 and writes no log line.
    EXPECT_EQ(db.CheckDBError(), 0);
    EXPECT_EQ(logCount(), before);
    db.ExecuteSQL("create unique index u on t(v);");
    EXPECT_EQ(db.ExecWithInt("insert into t values(?);", 1), 0);
    EXPECT_TRUE(db.HasDBError());
    // The code of the failed insert is still available after the call has returned, and asking for
    // it also logs it.
    EXPECT_EQ(db.CheckDBError(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(logHasLine(logLines(), {"[ERROR]", "check db error, error=19,msg="}));
}

class SevereCodeTest : public ModuleDBCoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(SevereCodeTest, isLoggedAsErrorAndLeavesFileInPlace)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // The text is a printf-style format with its values, so the log must show "step 7". These
    // codes are logged as errors, yet they neither throw nor touch the file.
    EXPECT_NO_THROW(db.OnSQLiteError(GetParam(), db.Handle(), "step %d", 7));
    EXPECT_TRUE(
        logHasLine(logLines(), {"[ERROR]", "Error >>> code=" + std::to_string(GetParam()), "step 7"}));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(fileExists(path));
    EXPECT_FALSE(fileExists(errName(GetParam())));
    // The report handler stays unused for these codes as well.
    EXPECT_EQ(g_reportedLength, -1);
}

INSTANTIATE_TEST_SUITE_P(ModuleDBCoreTest, SevereCodeTest,
                         ::testing::Values(SQLITE_PROTOCOL, SQLITE_TOOBIG, SQLITE_MISUSE));

TEST_F(ModuleDBCoreTest, corruptionWithBackupRestoresItAndThrows)
{
    makeDatabase(path, 1);
    // The two files differ only in their value, so reading 42 later proves that the backup is in
    // use and 1 would mean the old file.
    makeDatabase(path + ".latestbackup", 42);
    const std::string damaged = readFile(path);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // The exception comes even though the restore succeeds, because the operation that met the
    // damage did not complete.
    EXPECT_THROW(db.OnSQLiteError(SQLITE_CORRUPT, db.Handle(), "at %s", "read"), ModuleDBFatalError);
    EXPECT_EQ(readFile(errName(SQLITE_CORRUPT)), damaged);
    ASSERT_TRUE(db.IsOpen());
    // The condition exists only to give the single parameter a place; with 1 bound it holds for
    // the row.
    EXPECT_EQ(db.QueryIntByInt("select v from t where ?=1;", 1), 42);
    // 2 is SQLite's FULL setting, which the reopened connection must have.
    EXPECT_EQ(db.QueryIntByInt("PRAGMA synchronous;", 0), 2);
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // report begins.
    EXPECT_EQ(g_reported.rfind("code=11, message=", 0), 0u);
    EXPECT_NE(g_reported.find("at read"), std::string::npos);
    EXPECT_EQ(g_reportedLength, static_cast<int>(g_reported.size()));
    const auto lines = logLines();
    EXPECT_TRUE(logHasLine(lines, {"[ERROR]", "Fetal error occur >>> code=11"}));
    EXPECT_TRUE(logHasLine(lines, {"To ensure Orvan Run OK, Delete DB File: " + path}));
}

// A transaction the damaged file was in the middle of, left in its journal.
// Moved with the file, or removed when its new name is taken; either way it is
// not played back onto the restored copy.
class HotJournalRestoreTest : public ModuleDBCoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HotJournalRestoreTest, isNotPlayedBackOntoTheRestoredCopy)
{
    const bool asideNameTaken = GetParam();
    makeDatabase(path, 1);
    // The journal belongs to the file with value 1. Playing it back would write pages of that file
    // over the restored copy.
    const std::string journal = storagetest::HotJournal(path, "update t set v=7;");
    ASSERT_FALSE(journal.empty());
    makeDatabase(path + ".latestbackup", 42);
    const std::string asideJournal = errName(SQLITE_CORRUPT) + "-journal";
    if (asideNameTaken) {
        // A folder already has the name the journal would be moved to, and a file cannot be
        // renamed over a folder. That forces the branch that removes the journal.
        ASSERT_EQ(::mkdir(asideJournal.c_str(), 0700), 0);
    }
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // Written only after the open, so that opening the database does not use the journal up first.
    writeFile(path + "-journal", journal);
    writeFile(path + "-shm", "stale");
    EXPECT_THROW(db.OnSQLiteError(SQLITE_CORRUPT, db.Handle(), "x"), ModuleDBFatalError);
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.QueryIntByInt("select v from t where ?=1;", 1), 42);
    // Reads the file a second time apart from db, so the value does not rest on what that
    // connection holds in memory.
    EXPECT_EQ(storagetest::RawRows(path, "select v from t;"), std::vector<std::string>{"42"});
    EXPECT_FALSE(fileExists(path + "-journal"));
    EXPECT_FALSE(fileExists(path + "-shm"));
    if (asideNameTaken) {
        EXPECT_TRUE(logHasLine(logLines(), {"could not set " + path + "-journal aside; removed"}));
    } else {
        // When the name is free, the journal is kept byte for byte beside the damaged file it
        // belongs to.
        EXPECT_EQ(readFile(asideJournal), journal);
    }
}

INSTANTIATE_TEST_SUITE_P(ModuleDBCoreTest, HotJournalRestoreTest, ::testing::Bool());

TEST_F(ModuleDBCoreTest, companionThatCanNeitherMoveNorGoKeepsTheFileFromBeingReplaced)
{
    makeDatabase(path, 1);
    makeDatabase(path + ".latestbackup", 42);
    // A "-wal" that is a folder with an entry can neither be renamed over a
    // taken name nor removed.
    for (const std::string& folder : {path + "-wal", errName(SQLITE_CORRUPT) + "-wal"}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        writeFile(folder + "/entry", "x");
    }
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    EXPECT_THROW(db.OnSQLiteError(SQLITE_CORRUPT, db.Handle(), "x"), ModuleDBFatalError);
    // The main file has left its place, but the backup is not put there: the "-wal" that could not
    // be moved would then lie beside a file it does not belong to. The database therefore stays
    // closed.
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(fileExists(path));
    EXPECT_TRUE(logHasLine(logLines(), {"could not set damaged db aside: " + path}));
}

TEST_F(ModuleDBCoreTest, copyOntoADatabasePathRemovesTheCompanionsOfTheFileThatWasThere)
{
    makeDatabase(path, 1);
    const std::string journal = storagetest::HotJournal(path, "update t set v=7;");
    ASSERT_FALSE(journal.empty());
    const std::string source = dir.file("source.db3");
    makeDatabase(source, 42);
    for (const bool replace : {false, true}) {
        const std::string target = dir.file(replace ? "replaced.db3" : "copied.db3");
        // The target itself does not exist yet; only companions of a file formerly there do.
        // SQLite finds a journal by name, so it would apply this one to the new copy.
        writeFile(target + "-journal", journal);
        writeFile(target + "-shm", "stale");
        // Both ways of copying have to clear the companions, the direct one and the one that
        // replaces the target.
        EXPECT_TRUE(replace ? ModuleDBCore::ReplaceWithCopy(source, target)
                            : ModuleDBCore::CopyOwnerOnly(source, target));
        EXPECT_FALSE(fileExists(target + "-journal"));
        EXPECT_FALSE(fileExists(target + "-shm"));
        EXPECT_EQ(storagetest::RawRows(target, "select v from t;"), std::vector<std::string>{"42"});
    }
}

TEST_F(ModuleDBCoreTest, corruptionWithoutBackupSetsFileAsideAndCloses)
{
    makeDatabase(path, 1);
    const std::string damaged = readFile(path);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // The damaged file is still set aside without a backup, but nothing can take its place, so the
    // connection ends closed.
    EXPECT_THROW(db.OnSQLiteError(SQLITE_NOTADB, db.Handle(), "x"), ModuleDBFatalError);
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(readFile(errName(SQLITE_NOTADB)), damaged);
    EXPECT_FALSE(db.IsOpen());
    // On a closed connection a text query gives an empty string and does not throw; an open one
    // would return the bound 5.
    EXPECT_EQ(db.QueryTextByInt64("select ?;", 5), "");
}

TEST_F(ModuleDBCoreTest, corruptionWhileTheCallerRestoresOnlyClosesAndThrows)
{
    makeDatabase(path, 1);
    makeDatabase(path + ".latestbackup", 42);
    const std::string damaged = readFile(path);
    const std::string backup = readFile(path + ".latestbackup");
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // From here on the caller handles the restore. The callback may only close, report and throw,
    // and must leave both the database and its backup as they are.
    db.SetRestoreOnFatal(false);
    EXPECT_THROW(db.OnSQLiteError(SQLITE_CORRUPT, db.Handle(), "x"), ModuleDBFatalError);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_EQ(readFile(path + ".latestbackup"), backup);
    EXPECT_FALSE(fileExists(errName(SQLITE_CORRUPT)));
    // The report is still delivered, with a length that matches its text.
    EXPECT_EQ(g_reportedLength, static_cast<int>(g_reported.size()));
}

TEST_F(ModuleDBCoreTest, secondCorruptionInOneSecondGetsItsOwnName)
{
    makeDatabase(path, 1);
    // The clock stands still, so this is exactly the name the next damaged file would get. That
    // file must take "-1" at the end instead of overwriting the earlier one.
    writeFile(errName(SQLITE_CORRUPT), "earlier");
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    const std::string damaged = readFile(path);
    EXPECT_THROW(db.OnSQLiteError(SQLITE_CORRUPT, db.Handle(), "x"), ModuleDBFatalError);
    EXPECT_EQ(readFile(errName(SQLITE_CORRUPT)), "earlier");
    EXPECT_EQ(readFile(errName(SQLITE_CORRUPT) + "-1"), damaged);
}

TEST_F(ModuleDBCoreTest, corruptionThatCannotBeSetAsideKeepsTheFile)
{
    // The set-aside name is longer than a file name may be, so the move fails;
    // the backup name still fits.
    path = dir.file(std::string(238, 'd') + ".db3");
    // The name has 238 + 4 = 242 characters. ".latestbackup" adds 13 and reaches 255, the usual
    // limit on Linux, while ".1700000000.code-11.err" adds 23 and gives 265.
    makeDatabase(path, 1);
    makeDatabase(path + ".latestbackup", 42);
    const std::string damaged = readFile(path);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    EXPECT_THROW(db.OnSQLiteError(SQLITE_CORRUPT, db.Handle(), "x"), ModuleDBFatalError);
    // A file that cannot be moved must not be overwritten by the backup, as it is the only copy of
    // its content.
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(logHasLine(logLines(), {"Delete DB File: " + path}));
}

TEST_F(ModuleDBCoreTest, randomBytesFailOpenAndUpgradeAndAreSetAside)
{
    std::string junk(4096, '\0');
    // The first byte is 7, so the content cannot start with SQLite's header text. The pattern is
    // fixed, which keeps the test repeatable.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131 + 7) % 251);
    writeFile(path, junk);
    SampleDB db;
    db.checks = 0;
    bool result = true;
    // Here the error comes from SQLite itself and not from a direct call. SQLite may notice a bad
    // file only when it first reads it, so the open and the integrity check are tested together.
    // Neither may let the exception out.
    EXPECT_NO_THROW(result = db.OpenAndUpgrade(path) && db.CheckIntegrity());
    EXPECT_FALSE(result);
    EXPECT_EQ(readFile(errName(SQLITE_NOTADB)), junk);
    EXPECT_FALSE(fileExists(path));
}

TEST_F(ModuleDBCoreTest, messageIsCutAtBufferSize)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    const std::string longText(5000, 'q');
    EXPECT_THROW(db.OnSQLiteError(SQLITE_NOTADB, db.Handle(), "%s", longText.c_str()), ModuleDBFatalError);
    // 5000 characters do not fit: 2047 are kept, which with the terminator makes 2048 bytes. The
    // reported length is that of the cut text.
    EXPECT_EQ(g_reportedLength, 2047);
    EXPECT_EQ(g_reported.size(), 2047u);
}

TEST_F(ModuleDBCoreTest, openOfOpenConnectionKeepsItAndReopenCloses)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    sqlite3* first = db.Handle();
    // Opening again must return the same handle, since a new one would leave statements of the old
    // connection behind.
    EXPECT_TRUE(db.OpenDB());
    EXPECT_EQ(db.Handle(), first);
    // The handle is not compared after this, because a new connection may be given the same
    // address as the closed one.
    EXPECT_TRUE(db.ReopenDB());
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.FileName(), path);
}

TEST_F(ModuleDBCoreTest, failedOpenLogsTriedAndFailedOnly)
{
    const std::string missing = dir.file("no/such/folder/x.db3");
    SampleDB db;
    const size_t before = logCount();
    EXPECT_FALSE(db.OpenAndUpgrade(missing));
    EXPECT_EQ(db.checks, 0);
    const auto lines = logLines();
    // Stops the test before the iterator below could point past the end, should the log have
    // become shorter.
    ASSERT_GE(lines.size(), before);
    // The lines of this open only.
    const std::vector<std::string> added(lines.begin() + before, lines.end());
    EXPECT_TRUE(logHasLine(added, {"try to open db='" + missing + "' "}));
    EXPECT_TRUE(logHasLine(added, {"open db failed,  dbname='" + missing + "' "}));
    EXPECT_FALSE(logHasLine(added, {"check db error"}));
    // Exactly two lines are allowed, the attempt and the failure.
    EXPECT_EQ(lines.size(), before + 2);
}

TEST_F(ModuleDBCoreTest, newDatabaseFileIsOwnerOnly)
{
    SampleDB db;
    ASSERT_TRUE(db.OpenAndUpgrade(path));
    EXPECT_EQ(db.checks, 1);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ModuleDBCoreTest, lockedCloseWaitsForRunningOperation)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    // 0 means that the thread has not started yet. Both values are atomic because two threads use
    // them at once.
    std::atomic<pid_t> closerId{0};
    std::atomic<bool> closed{false};
    // Taken before the thread starts, so the close cannot get in first.
    auto operation = db.HoldLock();
    std::thread closer([&] {
        closerId = ovtest::currentThreadId();
        db.CloseDBLocked();
        closed = true;
    });
    // The closer has come as far as waiting for the lock the operation holds.
    EXPECT_TRUE(ovtest::eventually([&] { return closerId != 0 && ovtest::waitsOnLock(closerId); }));
    // Checked while the closer is waiting, so the connection must still be usable by the running
    // operation.
    EXPECT_FALSE(closed);
    EXPECT_TRUE(db.IsOpen());
    // The lock has to be released before the join; the other way round, the two threads would wait
    // for each other for ever.
    operation.unlock();
    closer.join();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(ModuleDBCoreTest, closedConnectionPassesCheckAndSkipsBackup)
{
    SampleDB db;
    // With nothing open, the integrity check has nothing to find fault with and answers true, and
    // the backup writes no file.
    EXPECT_TRUE(db.CheckIntegrity());
    db.BackupDB();
    EXPECT_FALSE(fileExists(path + ".latestbackup"));
}

TEST_F(ModuleDBCoreTest, backupCopiesSoundFileAndReopens)
{
    makeDatabase(path, 7);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    EXPECT_TRUE(db.CheckIntegrityLocked());
    // The locked variants are called without holding the lock; this one leaves the database open
    // again afterwards.
    db.BackupDBLocked();
    EXPECT_TRUE(db.IsOpen());
    {
        // The inner scope ends this connection before the second backup replaces the file it
        // reads.
        SampleDB first;
        ASSERT_TRUE(first.OpenByName(path + ".latestbackup"));
        EXPECT_EQ(first.QueryIntByInt("select v from t where ?;", 1), 7);
        EXPECT_TRUE(first.CheckIntegrity());
    }
    // Nothing may be left under the ".part" name once the backup is complete.
    EXPECT_FALSE(fileExists(path + ".latestbackup.part"));
    struct stat info {};
    ASSERT_EQ(::stat((path + ".latestbackup").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    db.ExecWithInt("update t set v=?;", 8);
    // The second backup must replace the first: the copy now has 8 where the earlier one had 7.
    db.BackupDB();
    SampleDB copy;
    ASSERT_TRUE(copy.OpenByName(path + ".latestbackup"));
    EXPECT_EQ(copy.QueryIntByInt("select v from t where ?;", 1), 8);
}

TEST_F(ModuleDBCoreTest, replacedFileIsACompleteOwnerOnlyCopy)
{
    const std::string target = dir.file("target");
    writeFile(path, "new content");
    writeFile(target, "old content");
    // The old target is readable by others. The new file must not take over that mode but end as
    // 0600.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    EXPECT_TRUE(ModuleDBCore::ReplaceWithCopy(path, target));
    EXPECT_EQ(readFile(target), "new content");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fileExists(target + ".part"));
}

TEST_F(ModuleDBCoreTest, copyThatFailsMidwayLeavesTheTargetAsItWas)
{
    const std::string target = dir.file("target");
    writeFile(target, "old content");
    // A regular file whose first read fails, as a failing disk would.
    EXPECT_FALSE(ModuleDBCore::ReplaceWithCopy("/proc/self/mem", target));
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_FALSE(fileExists(target + ".part"));
    // A source that does not exist is refused as well, again without touching the target.
    EXPECT_FALSE(ModuleDBCore::ReplaceWithCopy(dir.file("missing"), target));
    EXPECT_EQ(readFile(target), "old content");
}

TEST_F(ModuleDBCoreTest, oneParameterQueries)
{
    makeDatabase(path, 1);
    SampleDB db;
    ASSERT_TRUE(db.OpenByName(path));
    db.ExecuteSQL("create table n(a INT, b INT, s VARCHAR);");
    EXPECT_EQ(db.ExecWithInt2("insert into n values(?,?,'x');", 3, 4), 1);
    EXPECT_EQ(db.ExecWithInt2("insert into n values(?,?,NULL);", 5, 6), 1);
    // Both rows match, so the answer is 2 and b goes from 4 to 5 and from 6 to 7. The next query
    // relies on that 5.
    EXPECT_EQ(db.ExecWithInt("update n set b=b+1 where a>=?;", 0), 2);
    EXPECT_EQ(db.QueryIntByInt("select b from n where a=?;", 3), 5);
    // No matching row gives 0, the same as a stored 0, so callers cannot tell the two apart from
    // this value.
    EXPECT_EQ(db.QueryIntByInt("select b from n where a=?;", 99), 0);
    EXPECT_EQ(db.QueryIntByText("select a from n where s=?;", "x"), 3);
    EXPECT_EQ(db.QueryTextByInt64("select s from n where a=?;", 3), "x");
    // A stored NULL is returned as an empty string.
    EXPECT_EQ(db.QueryTextByInt64("select s from n where a=?;", 5), "");
    // A statement on a table that does not exist fails with 0 changed rows and no exception.
    EXPECT_EQ(db.ExecWithInt("insert into nothing values(?);", 1), 0);
}

} // namespace

} // namespace module_db_core_test
