/*
 * Exercises connections, commands, queries, rows and transactions against real database files in
 * temporary directories. The fixture opens a database and creates table t before each of its
 * tests. Effects on disk are checked through a second connection, which sees committed data only,
 * and log lines are checked by capturing standard output.
 */
#include "base/sqlite/sqlite3_command.h"
#include "base/sqlite/sqlite3_connection.h"
#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_transaction.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <string>

namespace s_qlite3_test {
namespace {

using namespace kqwf;
using ovtest::StdoutCapture;

const int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

class SQlite3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_db.open(dbFile().c_str(), kOpenFlags), 0);
        // The UNIQUE name gives tests an easy way to make an insert fail, and the INTEGER PRIMARY
        // KEY makes id the rowid, counting from 1 in an empty table.
        ASSERT_EQ(m_db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE, n INTEGER)"), 0);
    }

    std::string dbFile() const { return m_dir.file("test.db"); }

    // Rows in t as seen through a second connection.
    int committedRows() const
    {
        // A separate connection is needed because m_db would also see its own uncommitted rows.
        SQlite3Connection other;
        EXPECT_EQ(other.open(dbFile().c_str(), kOpenFlags), 0);
        SQlite3Query q(other);
        q.prepare("SELECT COUNT(*) FROM t");
        return q.next_row().get_int(0);
    }

    void insert(const char* name, int n)
    {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on.
        SQlite3Command c(m_db, "INSERT INTO t(name, n) VALUES(?, ?)");
        c.bind_text(0, name, 0);
        c.bind_int(1, n);
        ASSERT_EQ(c.execute(), 0);
    }

    // Declared before m_db, so the connection is destroyed first and has closed the file by the
    // time the directory object goes.
    ovtest::TempDir m_dir;
    SQlite3Connection m_db;
};

TEST(SQlite3ConnectionTest, neverOpenedReportsNothing)
{
    SQlite3Connection db;
    EXPECT_FALSE(db.is_open());
    EXPECT_EQ(db.errcode(), 0);
    EXPECT_STREQ(db.errmsg(), "");
    // Without an open database, execute() returns SQLITE_MISUSE and does not call sqlite3_exec.
    EXPECT_NE(db.execute("SELECT 1"), 0);
}

TEST(SQlite3ConnectionTest, failedOpenStaysClosed)
{
    ovtest::TempDir dir;
    SQlite3Connection db;
    // SQLITE_OPEN_CREATE creates a missing file but not a missing directory, so this open fails.
    EXPECT_EQ(db.open(dir.file("missing/x.db").c_str(), kOpenFlags), SQLITE_CANTOPEN);
    EXPECT_FALSE(db.is_open());
    // SQLite usually hands out a handle even when opening fails. close() therefore checks the
    // handle as well as the open flag, and must leave it null.
    db.close();
    EXPECT_EQ(db.handle(), nullptr);
}

TEST_F(SQlite3Test, opensWithoutConnectionMutex)
{
    EXPECT_TRUE(m_db.is_open());
    // open() adds SQLITE_OPEN_NOMUTEX when the full mutex is not asked for, and such a connection
    // has no mutex to return.
    EXPECT_EQ(sqlite3_db_mutex(m_db.handle()), nullptr);
}

TEST_F(SQlite3Test, reopeningClosesFirstDatabase)
{
    // The exclusive lock makes the closing visible: while the first connection lived, no other
    // could write to the file.
    ASSERT_EQ(m_db.execute("BEGIN EXCLUSIVE"), 0);
    ASSERT_EQ(m_db.open(m_dir.file("second.db").c_str(), kOpenFlags), 0);
    SQlite3Connection other;
    ASSERT_EQ(other.open(dbFile().c_str(), kOpenFlags), 0);
    // Succeeds because closing the first database ended its transaction and released the lock.
    EXPECT_EQ(other.execute("INSERT INTO t(name) VALUES('x')"), 0);
    // m_db now points at second.db, which has no table t.
    EXPECT_NE(m_db.execute("INSERT INTO t(name) VALUES('x')"), 0);
}

TEST_F(SQlite3Test, executeReportsFailureAndLogsIt)
{
    StdoutCapture capture;
    EXPECT_EQ(m_db.execute("INSERT INTO nowhere VALUES(1)"), SQLITE_ERROR);
    const std::string out = capture.take();
    // One of the two spaces after the dash belongs to the log layout, the other opens the message
    // itself.
    EXPECT_NE(out.find("[DEBUG] -  code=1, errmsg=no such table: nowhere\r\n"), std::string::npos) << out;
    EXPECT_EQ(m_db.errcode(), SQLITE_ERROR);
    // Both statements run in one call, each committed by itself as no transaction is open.
    EXPECT_EQ(m_db.execute("INSERT INTO t(name) VALUES('a'); INSERT INTO t(name) VALUES('b')"), 0);
    EXPECT_EQ(committedRows(), 2);
}

TEST_F(SQlite3Test, commandInsertStoresCounters)
{
    insert("a", 1);
    SQlite3Command c(m_db, "INSERT INTO t(name, n) VALUES('b', 2)");
    EXPECT_EQ(c.changes(), 0);
    EXPECT_EQ(c.execute(), 0);
    EXPECT_EQ(c.changes(), 1);
    // The total covers the whole connection: one row from the helper's insert and one from this
    // command.
    EXPECT_EQ(c.total_changes(), 2);
    EXPECT_EQ(c.last_insert_rowid(), 2);
    SQlite3Command update(m_db, "UPDATE t SET n = 5");
    EXPECT_EQ(update.execute(), 0);
    // Counts the rows the UPDATE touched, here both, not the rows whose value differs.
    EXPECT_EQ(update.changes(), 2);
}

TEST_F(SQlite3Test, commandResults)
{
    insert("a", 1);
    SQlite3Command select(m_db, "SELECT * FROM t");
    StdoutCapture capture;
    // The table holds one row, so the single step stops at SQLITE_ROW, which is 100, and is logged
    // as unexpected.
    EXPECT_EQ(select.execute(), 100);
    EXPECT_NE(capture.take().find(" code=100, "), std::string::npos);
    SQlite3Command duplicate(m_db, "INSERT INTO t(name) VALUES('a')");
    EXPECT_EQ(duplicate.execute(), -1);
    // Still the initial 0, since counters are stored only when a step ends in SQLITE_DONE.
    EXPECT_EQ(duplicate.changes(), 0);
    SQlite3Command broken(m_db);
    EXPECT_EQ(broken.prepare("INSERT INTO"), SQLITE_ERROR);
    // The failed prepare left no statement, so the step gives SQLITE_MISUSE, reported as -1.
    EXPECT_EQ(broken.execute(), -1);
}

TEST_F(SQlite3Test, bindsTextIntegersAndNames)
{
    SQlite3Command c(m_db, "INSERT INTO t(name, n) VALUES(:name, :n)");
    EXPECT_TRUE(c.bind_text(":name", "whole text", 0));
    // The value does not fit in 32 bits, so a narrowing anywhere on the way in or out would show.
    EXPECT_TRUE(c.bind_int64(":n", 5000000000LL));
    ASSERT_EQ(c.execute(), 0);
    SQlite3Command cut(m_db, "INSERT INTO t(name, n) VALUES(?, ?)");
    // A length other than 0 is a byte count: 3 keeps "abc" of "abcdef".
    EXPECT_TRUE(cut.bind_text(0, "abcdef", 3));
    EXPECT_TRUE(cut.bind_int64(1, -7));
    ASSERT_EQ(cut.execute(), 0);

    SQlite3Query q(m_db);
    ASSERT_EQ(q.prepare("SELECT name, n FROM t ORDER BY id"), 0);
    SQlite3Row row = q.next_row();
    EXPECT_STREQ(row.get_text(0, ""), "whole text");
    EXPECT_EQ(row.get_int64(1), 5000000000LL);
    row = q.next_row();
    EXPECT_STREQ(row.get_text(0, ""), "abc");
    EXPECT_EQ(row.get_int(1), -7);
}

TEST_F(SQlite3Test, unknownNameFailsWithErrorLine)
{
    SQlite3Command c(m_db, "INSERT INTO t(name) VALUES(:name)");
    StdoutCapture capture;
    // The lookup gives index 0, so nothing is bound and only the lookup's error line is written.
    EXPECT_FALSE(c.bind_text(":missing", "x", 0));
    EXPECT_FALSE(c.bind_int64(":other", 1));
    const std::string out = capture.take();
    EXPECT_NE(out.find("[ERROR] -  get bind parameter index error, index should not be zero, name=:missing\r\n"),
              std::string::npos) << out;
}

TEST_F(SQlite3Test, failedBindLeavesParameterNull)
{
    SQlite3Command c(m_db, "INSERT INTO t(name, n) VALUES('a', ?)");
    // Index 4 becomes SQLite's parameter 5, but the statement has one, so the bind is refused.
    EXPECT_FALSE(c.bind_int(4, 1));
    // An unbound parameter counts as NULL, so the insert itself still succeeds.
    ASSERT_EQ(c.execute(), 0);
    SQlite3Query q(m_db);
    q.prepare("SELECT n FROM t");
    StdoutCapture capture;
    EXPECT_EQ(q.next_row().get_int(0), 0);
    // get_int() has no text fallback, hence the empty default in the warning.
    EXPECT_NE(capture.take().find("[WARN] - value is null, set string to default \"\"\r\n"), std::string::npos);
}

TEST_F(SQlite3Test, queryNumbersRowsAndStopsAtEnd)
{
    insert("a", 1);
    insert("b", 2);
    insert("c", 3);
    SQlite3Query q(m_db);
    ASSERT_EQ(q.prepare("SELECT name FROM t ORDER BY id"), 0);
    for (uint64_t i = 0; i < 3; ++i) {
        const SQlite3Row row = q.next_row();
        ASSERT_TRUE(row.is_valid());
        EXPECT_EQ(row.number(), i);
    }
    // The step past the third row gives SQLITE_DONE, which becomes a row without a statement.
    EXPECT_FALSE(q.next_row().is_valid());
    q.reset();
    const SQlite3Row first = q.next_row();
    EXPECT_EQ(first.number(), 0u);
    EXPECT_STREQ(first.get_text(0, ""), "a");
}

TEST_F(SQlite3Test, countRowsStartsQueryOver)
{
    insert("a", 1);
    insert("b", 2);
    SQlite3Query q(m_db);
    ASSERT_EQ(q.prepare("SELECT name FROM t ORDER BY id"), 0);
    // Both rows are used up first, so the count of 2 proves that count_rows() starts from the
    // beginning rather than from the current position.
    q.next_row();
    q.next_row();
    EXPECT_EQ(q.count_rows(), 2u);
    const SQlite3Row row = q.next_row();
    EXPECT_EQ(row.number(), 0u);
    EXPECT_STREQ(row.get_text(0, ""), "a");
}

TEST_F(SQlite3Test, unpreparedQueryGivesEmptyRow)
{
    SQlite3Query q(m_db);
    EXPECT_FALSE(q.next_row().is_valid());
    // Each step without a statement gives SQLITE_MISUSE, so the counting loop ends at once.
    EXPECT_EQ(q.count_rows(), 0u);
    const SQlite3Row empty;
    EXPECT_STREQ(empty.get_text(0, "fallback"), "fallback");
}

// sqlValue is pasted into the SQL as it stands, so text values carry their own quotes and 77 stays
// an integer.
struct IntCase {
    const char* name;
    const char* sqlValue;
    int32_t expected;
};

// Joins the database fixture with a parameter, so each case runs on a freshly opened database.
class SQlite3RowIntTest : public SQlite3Test, public ::testing::WithParamInterface<IntCase> {};

TEST_P(SQlite3RowIntTest, parsesColumnText)
{
    SQlite3Query q(m_db);
    ASSERT_EQ(q.prepare((std::string("SELECT ") + GetParam().sqlValue).c_str()), 0);
    EXPECT_EQ(q.next_row().get_int(0), GetParam().expected);
}

// '12abc' gives 12 because parsing stops at the first letter, and 'abc' gives 0 as it has no
// leading digits. NULL takes the warning path and gives 0 too. The names become part of the test
// names, so they must be unique and use letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, SQlite3RowIntTest,
    ::testing::Values(IntCase{"digitsThenLetters", "'12abc'", 12},
                      IntCase{"negative", "'-42'", -42},
                      IntCase{"integer", "77", 77},
                      IntCase{"null", "NULL", 0},
                      IntCase{"letters", "'abc'", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SQlite3Test, nullTextGivesFallbackWithWarning)
{
    SQlite3Query q(m_db);
    q.prepare("SELECT NULL");
    StdoutCapture capture;
    EXPECT_STREQ(q.next_row().get_text(0, "none"), "none");
    EXPECT_NE(capture.take().find("value is null, set string to default \"none\""), std::string::npos);
}

TEST_F(SQlite3Test, transactionCommitsWhenAllSucceed)
{
    {
        // The inner block sets the moment of the commit: the guard ends the transaction when it
        // goes out of scope.
        SQlite3Transaction tx(m_db);
        insert("a", 1);
        insert("b", 2);
        // Both inserts are still uncommitted here, so the second connection counts 0 rows.
        EXPECT_EQ(committedRows(), 0);
    }
    EXPECT_EQ(committedRows(), 2);
    // A non-zero autocommit flag means that no transaction is left open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(m_db.handle()), 0);
}

TEST_F(SQlite3Test, transactionRollsBackAfterFailedLastStatement)
{
    {
        SQlite3Transaction tx(m_db);
        insert("a", 1);
        // The repeated name breaks the UNIQUE constraint. That failure is the connection's most
        // recent result when the guard goes, so the valid first insert is rolled back with it.
        SQlite3Command dup(m_db, "INSERT INTO t(name) VALUES('a')");
        EXPECT_EQ(dup.execute(), -1);
    }
    EXPECT_EQ(committedRows(), 0);
    EXPECT_NE(sqlite3_get_autocommit(m_db.handle()), 0);
}

TEST_F(SQlite3Test, transactionCommitsWhenLastStepReadARow)
{
    // The query outlives the guard, so the row's code is the last one it sees.
    SQlite3Query q(m_db);
    {
        SQlite3Transaction tx(m_db);
        insert("a", 1);
        q.prepare("SELECT name FROM t");
        ASSERT_TRUE(q.next_row().is_valid());
        // Checks the precondition of the test: the guard must see 100, not 0 or 101, for the case
        // to mean anything.
        ASSERT_EQ(m_db.errcode(), SQLITE_ROW);
    }
    EXPECT_EQ(committedRows(), 1);
    EXPECT_NE(sqlite3_get_autocommit(m_db.handle()), 0);
}

TEST_F(SQlite3Test, failedCommitRollsBack)
{
    ASSERT_EQ(m_db.execute("PRAGMA foreign_keys=ON; CREATE TABLE child(pid INTEGER "
                           "REFERENCES t(id) DEFERRABLE INITIALLY DEFERRED)"), 0);
    {
        SQlite3Transaction tx(m_db);
        insert("a", 1);
        // The only row in t has id 1, so 99 refers to nothing.
        SQlite3Command orphan(m_db, "INSERT INTO child VALUES(99)");
        EXPECT_EQ(orphan.execute(), 0);
    }
    // A failed COMMIT leaves the transaction open in SQLite; autocommit is back only because the
    // guard then rolled back.
    EXPECT_NE(sqlite3_get_autocommit(m_db.handle()), 0);
    EXPECT_EQ(committedRows(), 0);
}

TEST_F(SQlite3Test, innerTransactionLeavesOuterOpen)
{
    ASSERT_EQ(m_db.execute("BEGIN"), 0);
    {
        // SQLite does not nest BEGIN, so this one fails and the guard ends nothing when it goes.
        SQlite3Transaction inner(m_db);
        insert("a", 1);
    }
    // Zero means that the outer transaction is still open, holding the insert made inside the
    // block.
    EXPECT_EQ(sqlite3_get_autocommit(m_db.handle()), 0);
    EXPECT_EQ(m_db.execute("COMMIT"), 0);
    EXPECT_EQ(committedRows(), 1);
}

}  // namespace

} // namespace s_qlite3_test
