/*
 * Exercises opening, closing and running SQL on a connection, with a recorder standing by as its
 * error handler. A failure shows up in two places: in the returned code and in a handler call
 * carrying a tag, a code and the database handle. The connection's own error code and message are
 * checked beside them. Later tests cover statements cached across a close and the locking mode of
 * the opened handle.
 */
#include "core/base/SQlite3Connection.h"

#include "SqliteErrorRecorder.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace s_qlite3_connection_test {

namespace {

using ovtest::TempDir;

TEST(SQlite3ConnectionTest, opensAndCreatesDatabaseFile)
{
    TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection(dir.file("a.db"), &handler);
    EXPECT_TRUE(connection.is_open());
    EXPECT_EQ(connection.execute("CREATE TABLE t(a INTEGER)"), SQLITE_OK);
    EXPECT_TRUE(ovtest::fileExists(dir.file("a.db")));
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(connection.error_code(), 0);
}

TEST(SQlite3ConnectionTest, fileThatCannotBeCreatedReportsOpen)
{
    TempDir dir;
    SqliteErrorRecorder handler;
    // SQLite creates a missing file but not a missing directory, so this open fails with
    // SQLITE_CANTOPEN.
    SQlite3Connection connection(dir.file("missing/a.db"), &handler);
    EXPECT_FALSE(connection.is_open());
    EXPECT_EQ(handler.tags(), std::vector<std::string>{">>open"});
    EXPECT_EQ(handler.calls[0].code, SQLITE_CANTOPEN);
    // The failed open is known only through the handler: with no open database the connection
    // answers 0 and an empty message.
    EXPECT_EQ(connection.error_code(), 0);
    EXPECT_EQ(connection.error_message(), "");
}

TEST(SQlite3ConnectionTest, failedExecuteReturnsSqliteCodeAndReports)
{
    TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection(dir.file("a.db"), &handler);
    EXPECT_EQ(connection.execute("INSERT INTO nosuch VALUES(1)"), SQLITE_ERROR);
    EXPECT_EQ(handler.tags(), std::vector<std::string>{">>execute(INSERT INTO nosuch VALUES(1))"});
    EXPECT_EQ(handler.calls[0].db, connection.handle());
    EXPECT_EQ(connection.error_code(), SQLITE_ERROR);
    EXPECT_NE(connection.error_message().find("nosuch"), std::string::npos);
}

TEST(SQlite3ConnectionTest, executeRunsSeveralStatements)
{
    TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection(dir.file("a.db"), &handler);
    EXPECT_EQ(connection.execute("CREATE TABLE t(a); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);"), 0);
    // CREATE TABLE adds nothing to the change count, so 2 proves that both inserts after it ran.
    EXPECT_EQ(sqlite3_total_changes(connection.handle()), 2);
}

TEST(SQlite3ConnectionTest, executeOnClosedConnectionFails)
{
    SqliteErrorRecorder handler;
    SQlite3Connection connection(&handler);
    EXPECT_FALSE(connection.is_open());
    EXPECT_NE(connection.execute("CREATE TABLE t(a)"), SQLITE_OK);
    ASSERT_EQ(handler.calls.size(), 1u);
    // With no database open the handler is still called, so a handler must accept a null handle.
    EXPECT_EQ(handler.calls[0].db, nullptr);
}

TEST(SQlite3ConnectionTest, closeAndReopen)
{
    TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection(&handler);
    ASSERT_EQ(connection.open(dir.file("a.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    connection.execute("CREATE TABLE t(a)");
    connection.close();
    EXPECT_FALSE(connection.is_open());
    EXPECT_EQ(connection.handle(), nullptr);
    // Opened without SQLITE_OPEN_CREATE, so success means the file of the first open is still
    // there, and the insert below needs the table stored in it.
    ASSERT_EQ(connection.open(dir.file("a.db"), SQLITE_OPEN_READWRITE), SQLITE_OK);
    EXPECT_EQ(connection.execute("INSERT INTO t VALUES(1)"), SQLITE_OK);
}

TEST(SQlite3ConnectionTest, cachedExecuteReportsAsExecuteAndOutlivesAClose)
{
    TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection(&handler);
    EXPECT_NE(connection.execute_cached("BEGIN TRANSACTION"), SQLITE_OK);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].db, nullptr);

    ASSERT_EQ(connection.open(dir.file("a.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
    connection.execute("CREATE TABLE t(a)");
    // No transaction is open yet, so SQLite refuses the COMMIT. The statement prepares but fails
    // when run, and the report carries the same tag that execute() uses.
    EXPECT_EQ(connection.execute_cached("COMMIT"), SQLITE_ERROR);
    EXPECT_EQ(handler.tags().back(), ">>execute(COMMIT)");
    EXPECT_NE(connection.error_message().find("no transaction"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        // The same statements again after a close, which drops what was cached.
        for (int i = 0; i < 2; ++i) {
            // The second pass of the inner loop runs the same text on the same open connection,
            // the case the cache serves; the second round does so after a reopen, when a statement
            // kept from before the close would belong to a database that is gone.
            ASSERT_EQ(connection.execute_cached("BEGIN TRANSACTION"), SQLITE_OK);
            connection.execute("INSERT INTO t VALUES(1)");
            ASSERT_EQ(connection.execute_cached("COMMIT"), SQLITE_OK);
        }
        connection.close();
        ASSERT_EQ(connection.open(dir.file("a.db"), SQLITE_OPEN_READWRITE), SQLITE_OK);
    }
    // A separate connection sees committed rows only, so the count of 4 (two rounds of two
    // inserts) shows that each COMMIT took effect.
    SQlite3Connection reader(dir.file("a.db"), &handler);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader.handle(), "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 4);
    sqlite3_finalize(count);
    // The two calls are the BEGIN on the closed connection and the COMMIT without a transaction;
    // the loops added none.
    EXPECT_EQ(handler.calls.size(), 2u);
}

TEST(SQlite3ConnectionTest, opensSerializedWhateverTheProcessWideMode)
{
    // The SDK configures SQLite multi-threaded; core connections must still be serialized.
    sqlite3_shutdown();
    // SQLite accepts this setting only while the library is shut down, hence the order shutdown,
    // config, initialize; otherwise the call returns SQLITE_MISUSE.
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MULTITHREAD), SQLITE_OK);
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection(dir.file("a.db"), &handler);
    // SQLite gives a handle a mutex only in serialized mode, so a non-null result tells that this
    // connection did not follow the process-wide setting.
    EXPECT_NE(sqlite3_db_mutex(connection.handle()), nullptr);
    SQlite3Connection asked(&handler);
    // Even a caller that asks for SQLITE_OPEN_NOMUTEX gets a serialized handle.
    asked.open(dir.file("b.db"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    EXPECT_NE(sqlite3_db_mutex(asked.handle()), nullptr);
}

} // namespace

} // namespace s_qlite3_connection_test
