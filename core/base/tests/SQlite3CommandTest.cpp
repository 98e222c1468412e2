/*
 * Checks how a command reports its outcome: execute() gives 0 when the statement runs to its end,
 * SQLITE_ROW when it yields a row and -1 when it fails. The row id and change counters are then
 * read from the command object itself. Failures are checked a second time through the tags and
 * codes that reach the recorder.
 */
#include "core/base/SQlite3Command.h"

#include "SqliteErrorRecorder.h"
#include "core/base/SQlite3Connection.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace s_qlite3_command_test {

namespace {

class SQlite3CommandTest : public ::testing::Test {
protected:
    void SetUp() override { connection.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT UNIQUE)"); }

    ovtest::TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection{dir.file("c.db"), &handler};
};

TEST_F(SQlite3CommandTest, insertReturnsZeroAndRecordsRowId)
{
    SQlite3Command insert(&connection, "INSERT INTO t(id, name) VALUES(?, ?)");
    EXPECT_EQ(insert.last_insert_rowid, 0);
    insert.bind_int(1, 41);
    insert.bind_text(2, "ann", 0);
    EXPECT_EQ(insert.execute(), 0);
    // id is the INTEGER PRIMARY KEY and so an alias of the rowid, which is why the bound 41 comes
    // back here.
    EXPECT_EQ(insert.last_insert_rowid, 41);
    EXPECT_EQ(insert.changes, 1);
    EXPECT_EQ(insert.total_changes, 1);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(SQlite3CommandTest, updateCountsChangedRows)
{
    connection.execute("INSERT INTO t(name) VALUES('a'); INSERT INTO t(name) VALUES('b');");
    SQlite3Command update(&connection, "UPDATE t SET name = name || 'x'");
    EXPECT_EQ(update.execute(), 0);
    EXPECT_EQ(update.changes, 2);
    // The total runs over the whole connection: two inserts from the setup line plus two updated
    // rows make 4.
    EXPECT_EQ(update.total_changes, 4);
}

TEST_F(SQlite3CommandTest, selectReturnsRowCodeAndReports)
{
    connection.execute("INSERT INTO t(name) VALUES('a')");
    SQlite3Command select(&connection, "SELECT name FROM t");
    EXPECT_EQ(select.execute(), SQLITE_ROW);
    EXPECT_EQ(handler.tags(), std::vector<std::string>{">>execute(SQLITE_ROW)"});
    EXPECT_EQ(select.changes, 0);
}

TEST_F(SQlite3CommandTest, constraintFailureReturnsMinusOneAndKeepsCounters)
{
    SQlite3Command insert(&connection, "INSERT INTO t(name) VALUES('same')");
    ASSERT_EQ(insert.execute(), 0);
    insert.reset();
    EXPECT_EQ(insert.execute(), -1);
    EXPECT_EQ(handler.tags(), std::vector<std::string>{">>execute(!=SQLITE_DONE)"});
    EXPECT_EQ(handler.calls[0].code, SQLITE_CONSTRAINT);
    // The first run stored rowid 1; the failed second run leaves that value in place.
    EXPECT_EQ(insert.last_insert_rowid, 1);
}

TEST_F(SQlite3CommandTest, failedPrepareIsReportedUnderCommandTagToo)
{
    SQlite3Command command(&connection);
    EXPECT_EQ(command.prepare("DELETE FROM nosuch"), SQLITE_ERROR);
    EXPECT_EQ(handler.tags(),
              (std::vector<std::string>{">>prepare_v2(DELETE FROM nosuch)", "prepare(DELETE FROM nosuch)"}));
    // Emptied so that the codes checked below come from execute() alone.
    handler.calls.clear();
    EXPECT_EQ(command.execute(), -1);
    EXPECT_EQ(handler.codes(), std::vector<int>{SQLITE_ERROR});
}

} // namespace

} // namespace s_qlite3_command_test
