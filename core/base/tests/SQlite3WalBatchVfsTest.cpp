#include "core/base/SQlite3WalBatchVfs.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

namespace s_qlite3_wal_batch_vfs_test {

namespace {

using ovtest::TempDir;

// The system's file layer as the batching layer finds it: made the default
// before the layer's first use, it counts the writes reaching each log.
sqlite3_vfs* g_system = nullptr;
std::atomic<int> g_logWrites{0};
sqlite3_io_methods g_countingMethods;
const sqlite3_io_methods* g_systemMethods = nullptr;

int countingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    ++g_logWrites;
    return g_systemMethods->xWrite(file, data, amount, offset);
}

int countingOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_system->xOpen(g_system, name, file, flags, outFlags);
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) && file->pMethods) {
        g_systemMethods = file->pMethods;
        g_countingMethods = *file->pMethods;
        g_countingMethods.xWrite = countingWrite;
        file->pMethods = &g_countingMethods;
    }
    return rc;
}

class SQlite3WalBatchVfsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sqlite3_initialize();
        g_system = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs counting = *g_system;
        counting.zName = "counting";
        counting.xOpen = countingOpen;
        ASSERT_EQ(sqlite3_vfs_register(&counting, 1), SQLITE_OK);
        ASSERT_NE(SQlite3WalBatchVfs::Name(), nullptr);
        sqlite3_vfs_register(g_system, 1);
    }

    void SetUp() override
    {
        ASSERT_EQ(open(path, SQlite3WalBatchVfs::Name(), &db), SQLITE_OK);
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                 "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT); CREATE INDEX t_v ON t(v);");
    }
    void TearDown() override { sqlite3_close(db); }

    static int open(const std::string& file, const char* vfs, sqlite3** out)
    {
        return sqlite3_open_v2(file.c_str(), out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    }
    static void exec(sqlite3* on, const std::string& sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(on, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    static std::string text(sqlite3* on, const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(on, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return out;
    }
    void insert(int k, const std::string& v)
    {
        exec(db, "INSERT INTO t VALUES(" + std::to_string(k) + ",'" + v + "');");
    }

    TempDir dir;
    std::string path = dir.file("a.db");
    sqlite3* db = nullptr;
};

// A commit reaches the log in one write, where the system layer alone writes
// two per page: a frame header and the page.
TEST_F(SQlite3WalBatchVfsTest, commitIsWrittenToTheLogInOneWrite)
{
    insert(1, "warm");
    for (int k = 2; k < 12; ++k) {
        const int before = g_logWrites;
        insert(k, "v" + std::to_string(k));
        EXPECT_EQ(g_logWrites - before, 1) << "commit " << k;
    }
}

// What a commit wrote is in the files once it returns: a copy of them taken
// then, as a crash would leave them, holds every committed row, and another
// connection on the system layer reads them at once.
TEST_F(SQlite3WalBatchVfsTest, committedRowsAreInTheFilesWhenTheCommitReturns)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(open(path, nullptr, &other), SQLITE_OK);
    for (int k = 1; k <= 5; ++k) {
        insert(k, std::string(700, 'a' + k));
        EXPECT_EQ(text(other, "SELECT count(*) FROM t;"), std::to_string(k));
    }
    sqlite3_close(other);
    namespace fs = std::filesystem;
    const std::string copy = dir.file("crash.db");
    fs::copy_file(path, copy);
    fs::copy_file(path + "-wal", copy + "-wal");
    sqlite3* crashed = nullptr;
    ASSERT_EQ(open(copy, nullptr, &crashed), SQLITE_OK);
    EXPECT_EQ(text(crashed, "SELECT count(*) FROM t;"), "5");
    EXPECT_EQ(text(crashed, "PRAGMA integrity_check;"), "ok");
    sqlite3_close(crashed);
}

// Transactions larger than what is gathered at once, rolled back ones and
// the log's restarts after checkpoints all leave an intact file.
TEST_F(SQlite3WalBatchVfsTest, largeRolledBackAndRestartedLogsStayIntact)
{
    exec(db, "BEGIN; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT 3000) "
             "INSERT INTO t SELECT x, hex(randomblob(400)) FROM n; COMMIT;");
    exec(db, "BEGIN; INSERT INTO t VALUES(5000, 'gone'); ROLLBACK;");
    for (int k = 0; k < 400; ++k)
        insert(6000 + k, "r" + std::to_string(k));
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    for (int k = 0; k < 50; ++k)
        insert(7000 + k, "s" + std::to_string(k));
    sqlite3* other = nullptr;
    ASSERT_EQ(open(path, nullptr, &other), SQLITE_OK);
    EXPECT_EQ(text(other, "SELECT count(*) FROM t;"), "3450");
    EXPECT_EQ(text(other, "SELECT count(*) FROM t WHERE v='gone';"), "0");
    EXPECT_EQ(text(other, "PRAGMA integrity_check;"), "ok");
    sqlite3_close(other);
}

} // namespace

} // namespace s_qlite3_wal_batch_vfs_test
