/*
 * Checks the hook that reports fatal SQLite failures: it can be set, read back and cleared, and an
 * error on a damaged file reaches both the hook and the connection's handler before it leaves
 * execute as an exception. The hook outlives a test, so each one clears it at the end.
 */
#include "core/base/SQLite3BugReport.h"
#include "core/base/SQlite3Connection.h"

#include "SqliteErrorRecorder.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace sq_lite3_bug_report_test {

namespace {

// The callback takes no context argument, so its text has to land in a global.
std::string g_reported;

void recordReport(const char* message, int length)
{
    g_reported.assign(message, length);
}

TEST(SQLite3BugReportTest, callbackIsNullUntilSet)
{
    SetSQLite3BugReportHandler(nullptr);
    EXPECT_EQ(GetSQLite3BugReportHandler(), nullptr);
    SetSQLite3BugReportHandler(&recordReport);
    EXPECT_EQ(GetSQLite3BugReportHandler(), &recordReport);
    SetSQLite3BugReportHandler(nullptr);
}

TEST(SQLite3BugReportTest, fatalFailureReachesCallbackAndLeavesWrapperByException)
{
    ovtest::TempDir dir;
    // SQLite does not read the header on opening, so is_open holds and the damage shows only at
    // the first statement.
    ovtest::writeFile(dir.file("damaged.db"), std::string(4096, 'x'));
    SetSQLite3BugReportHandler(&recordReport);
    g_reported.clear();
    SqliteErrorRecorder handler;
    SQlite3Connection connection(dir.file("damaged.db"), &handler);
    ASSERT_TRUE(connection.is_open());
    try {
        connection.execute("CREATE TABLE t(a)");
        ADD_FAILURE() << "a fatal failure must not return";
    } catch (const char* message) {
        EXPECT_EQ(std::string(message), handler.lastMessage);
    }
    SetSQLite3BugReportHandler(nullptr);
    EXPECT_EQ(handler.codes(), std::vector<int>{SQLITE_NOTADB});
    // 26 is the value of SQLITE_NOTADB; rfind from position 0 matches only at the start.
    EXPECT_EQ(g_reported.rfind("code=26, message=", 0), 0u);
    EXPECT_NE(g_reported.find(" -- >>execute(CREATE TABLE t(a))"), std::string::npos);
}

} // namespace

} // namespace sq_lite3_bug_report_test
