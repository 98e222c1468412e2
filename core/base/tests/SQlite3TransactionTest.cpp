/*
 * Checks a guard object that begins a transaction when built and ends it when it leaves scope. The
 * ending depends on the connection's last result code: success or a row commits, an error rolls
 * back. Inner blocks in the tests exist to run the destructor at a chosen point. Results are
 * counted through a second connection, which sees committed rows only.
 */
#include "core/base/SQlite3Transaction.h"

#include "SqliteErrorRecorder.h"
#include "core/base/SQlite3Connection.h"
#include "core/base/SQlite3Query.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace s_qlite3_transaction_test {

namespace {

class SQlite3TransactionTest : public ::testing::Test {
protected:
    // UNIQUE gives the tests an easy way to make an insert fail.
    void SetUp() override { connection.execute("CREATE TABLE t(a UNIQUE)"); }

    int64_t rowsSeenByAnotherConnection()
    {
        // A handler of its own keeps reports from this connection out of the list the tests check.
        SqliteErrorRecorder otherHandler;
        SQlite3Connection other(dir.file("t.db"), &otherHandler);
        SQlite3Query count(&other, "SELECT a FROM t");
        return count.count_rows();
    }
    // SQLite turns autocommit off at BEGIN and on again once the transaction has ended.
    bool inTransaction() { return sqlite3_get_autocommit(connection.handle()) == 0; }

    ovtest::TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection{dir.file("t.db"), &handler};
};

TEST_F(SQlite3TransactionTest, commitsWhenLastStepSucceeded)
{
    {
        SQlite3Transaction transaction(&connection);
        EXPECT_TRUE(inTransaction());
        connection.execute("INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rowsSeenByAnotherConnection(), 2);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(SQlite3TransactionTest, rollsBackWhenLastStepFailed)
{
    {
        SQlite3Transaction transaction(&connection);
        connection.execute("INSERT INTO t VALUES(1)");
        // Breaks the UNIQUE rule and is the last step before the guard ends, so the valid first
        // row is dropped with it and the count is 0.
        connection.execute("INSERT INTO t VALUES(1)");
    }
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rowsSeenByAnotherConnection(), 0);
}

TEST_F(SQlite3TransactionTest, commitsWhenLastStepReadARow)
{
    // The query outlives the guard: finalizing it would clear the row's code.
    SQlite3Query query(&connection);
    {
        SQlite3Transaction transaction(&connection);
        connection.execute("INSERT INTO t VALUES(1)");
        query.prepare("SELECT a FROM t");
        ASSERT_TRUE(query.next_row().is_valid());
        // SQLITE_ROW is not zero, so a guard that took every nonzero code for a failure would roll
        // back here.
        ASSERT_EQ(connection.error_code(), SQLITE_ROW);
    }
    EXPECT_EQ(rowsSeenByAnotherConnection(), 1);
}

TEST_F(SQlite3TransactionTest, failedCommitRollsBack)
{
    connection.execute("PRAGMA foreign_keys = ON;"
                       "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
                       "CREATE TABLE child(p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);");
    {
        SQlite3Transaction transaction(&connection);
        connection.execute("INSERT INTO t VALUES(1)");
        connection.execute("INSERT INTO child VALUES(99)"); // checked only at COMMIT
    }
    // A COMMIT refused over a deferred key leaves the transaction open, so the guard has to follow
    // it with a rollback.
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(handler.tags(), std::vector<std::string>{">>execute(COMMIT)"});
    EXPECT_EQ(handler.calls[0].code, SQLITE_CONSTRAINT);
    EXPECT_EQ(rowsSeenByAnotherConnection(), 0);
}

TEST_F(SQlite3TransactionTest, explicitCommitEndsTransactionOnce)
{
    {
        SQlite3Transaction transaction(&connection);
        connection.execute("INSERT INTO t VALUES(1)");
        EXPECT_EQ(transaction.commit(), SQLITE_OK);
        EXPECT_FALSE(inTransaction());
        EXPECT_EQ(rowsSeenByAnotherConnection(), 1);
    }
    // A second COMMIT from the destructor would fail for want of a transaction and appear here as
    // a call.
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(SQlite3TransactionTest, guardThatCouldNotBeginLeavesOuterTransactionAlone)
{
    SQlite3Transaction outer(&connection);
    connection.execute("INSERT INTO t VALUES(1)");
    {
        // SQLite does not nest BEGIN, so this guard owns no transaction. Its destructor must do
        // nothing: a rollback there would take the outer guard's row with it.
        SQlite3Transaction inner(&connection);
        EXPECT_EQ(handler.tags(), std::vector<std::string>{">>execute(BEGIN TRANSACTION)"});
    }
    EXPECT_TRUE(inTransaction());
    EXPECT_EQ(outer.commit(), SQLITE_OK);
    EXPECT_EQ(rowsSeenByAnotherConnection(), 1);
}

} // namespace

} // namespace s_qlite3_transaction_test
