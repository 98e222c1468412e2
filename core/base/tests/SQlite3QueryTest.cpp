/*
 * Follows a query from preparing through stepping to its end, and checks the row counter that goes
 * with it. Rows are drawn one at a time with next_row(), and an invalid row marks the end as well
 * as a query that never prepared. The second half deals with cached statements, which belong to
 * the connection and pass from one query object to the next, and with what happens to them when
 * the connection closes during use.
 */
#include "core/base/SQlite3Query.h"

#include "SqliteErrorRecorder.h"
#include "core/base/SQlite3Connection.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

namespace s_qlite3_query_test {

namespace {

class SQlite3QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection.execute(
            "CREATE TABLE t(id INTEGER, name TEXT);"
            "INSERT INTO t VALUES(1, 'a'); INSERT INTO t VALUES(2, 'b'); INSERT INTO t VALUES(3, 'c');");
    }

    // Members are built in this order and destroyed in reverse: the connection needs the path and
    // the handler from its first moment and must be gone before either of them.
    ovtest::TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection{dir.file("q.db"), &handler};
};

TEST_F(SQlite3QueryTest, deliversRowsInOrderThenEmptyRow)
{
    SQlite3Query query(&connection, "SELECT id, name FROM t ORDER BY id");
    for (int i = 0; i < 3; ++i) {
        SQlite3Row row = query.next_row();
        ASSERT_TRUE(row.is_valid());
        // The index counts from 0 while the stored ids start at 1, so row 0 holds id 1.
        EXPECT_EQ(row.index(), i);
        EXPECT_EQ(row.get_int(0), i + 1);
    }
    EXPECT_FALSE(query.next_row().is_valid());
    // Running out of rows is a normal end and is not reported as an error.
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(SQlite3QueryTest, countRowsLeavesQueryBeforeFirstRow)
{
    SQlite3Query query(&connection, "SELECT name FROM t ORDER BY id");
    query.next_row();
    // One row was already read, yet the count is 3 and not 2: counting covers the full result, and
    // the next read starts again at row 0.
    EXPECT_EQ(query.count_rows(), 3);
    SQlite3Row row = query.next_row();
    ASSERT_TRUE(row.is_valid());
    EXPECT_EQ(row.index(), 0);
    EXPECT_STREQ(row.get_text(0), "a");
}

TEST_F(SQlite3QueryTest, resetStartsCountingAgainWithSameBindings)
{
    SQlite3Query query(&connection, "SELECT name FROM t WHERE id >= ? ORDER BY id");
    query.bind_int(1, 2);
    query.next_row();
    query.next_row();
    // With 2 bound, the two reads above gave "b" and "c". After the reset "b" comes first again;
    // had the binding been lost, id >= NULL would match no row.
    query.reset();
    SQlite3Row row = query.next_row();
    EXPECT_EQ(row.index(), 0);
    EXPECT_STREQ(row.get_text(0), "b");
}

TEST_F(SQlite3QueryTest, columnsAreNamed)
{
    SQlite3Query query(&connection, "SELECT id AS number, name FROM t");
    EXPECT_EQ(query.column_count(), 2);
    EXPECT_STREQ(query.column_name(0), "number");
    EXPECT_STREQ(query.column_name(1), "name");
}

TEST_F(SQlite3QueryTest, failedPrepareIsReportedTwiceAndYieldsNoRows)
{
    SQlite3Query query(&connection);
    EXPECT_EQ(query.prepare("SELECT nosuch FROM t"), SQLITE_ERROR);
    // One failure, two reports: the first tag names the prepare_v2 step, the second the query's
    // own prepare.
    EXPECT_EQ(handler.tags(), (std::vector<std::string>{">>prepare_v2(SELECT nosuch FROM t)",
                                                        ">>prepare(SELECT nosuch FROM t)"}));
    // A query left without a statement can still be used: it yields an invalid row, no rows and no
    // columns instead of failing.
    EXPECT_FALSE(query.next_row().is_valid());
    EXPECT_EQ(query.count_rows(), 0);
    EXPECT_EQ(query.column_count(), 0);
}

TEST_F(SQlite3QueryTest, prepareAgainRestartsRowCounter)
{
    SQlite3Query query(&connection, "SELECT id FROM t");
    query.next_row();
    query.next_row();
    ASSERT_EQ(query.prepare("SELECT name FROM t WHERE id = 3"), SQLITE_OK);
    SQlite3Row row = query.next_row();
    // Two rows of the earlier statement were read, so a counter carried over would give 2 here.
    EXPECT_EQ(row.index(), 0);
    EXPECT_EQ(row.get_text_or(0, "none"), "c");
}

// A cached statement is prepared once; each use ends with it reset, so that
// its read is over, and with its bindings cleared.
TEST_F(SQlite3QueryTest, cachedStatementIsKeptAndResetBetweenUses)
{
    const char* sql = "SELECT name FROM t WHERE id = ?";
    sqlite3_stmt* kept = nullptr;
    {
        SQlite3Query query(&connection);
        ASSERT_EQ(query.prepare_cached(sql), SQLITE_OK);
        query.bind_int(1, 2);
        const SQlite3Row row = query.next_row();
        ASSERT_TRUE(row.is_valid());
        EXPECT_STREQ(row.get_text(0), "b");
        // Kept past the life of the query to compare below; the statement itself stays alive in
        // the connection's cache.
        kept = query.handle();
    }
    EXPECT_FALSE(sqlite3_stmt_busy(kept));
    SQlite3Query again(&connection);
    ASSERT_EQ(again.prepare_cached(sql), SQLITE_OK);
    EXPECT_EQ(again.handle(), kept);
    // A comparison with NULL is never true, so a leftover binding of 2 would show up here as row
    // "b".
    EXPECT_FALSE(again.next_row().is_valid()); // no binding: id = NULL
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(SQlite3QueryTest, cachedStatementThatDoesNotPrepareIsReported)
{
    SQlite3Query query(&connection);
    EXPECT_NE(query.prepare_cached("SELECT nothing FROM nowhere"), SQLITE_OK);
    EXPECT_FALSE(query.next_row().is_valid());
    EXPECT_FALSE(handler.calls.empty());
}

// The error handling closes a damaged file while its statements run: the
// holds of the closing thread end with the close, the cache is emptied, and
// the reopened connection prepares afresh.
TEST_F(SQlite3QueryTest, closeWhileHeldEndsTheHoldsAndTheCache)
{
    const char* sql = "SELECT name FROM t ORDER BY id";
    {
        // This hold and the query outlive the close() below, so their destructors run on a
        // connection that is already closed and must not release anything a second time.
        const SQlite3Connection::Hold outer(connection);
        SQlite3Query query(&connection);
        ASSERT_EQ(query.prepare_cached(sql), SQLITE_OK);
        ASSERT_TRUE(query.next_row().is_valid());
        connection.close();
    }
    // The data survived in the file; only the handle and the statements prepared on it are gone.
    ASSERT_EQ(connection.open(dir.file("q.db"), SQLITE_OPEN_READWRITE), SQLITE_OK);
    SQlite3Query query(&connection);
    ASSERT_EQ(query.prepare_cached(sql), SQLITE_OK);
    const SQlite3Row row = query.next_row();
    ASSERT_TRUE(row.is_valid());
    EXPECT_STREQ(row.get_text(0), "a");
    // Another thread gets the connection once this thread lets it go.
    query.finalize();
    int count = 0;
    // A hold left over from before the close would keep this thread from getting the connection.
    // The join comes before count is read, so the plain int needs no lock.
    std::thread other([&] {
        SQlite3Query counting(&connection, "SELECT count(*) FROM t");
        count = counting.next_row().get_int(0);
    });
    other.join();
    EXPECT_EQ(count, 3);
}

} // namespace

} // namespace s_qlite3_query_test
