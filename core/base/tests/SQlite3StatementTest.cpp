/*
 * Tests the statement layer directly: preparing, binding, stepping, resetting and the reports made
 * when one of these fails. For bindings, a value goes in through the wrapper and is read back with
 * plain SQLite calls, so a mistake in the wrapper's own reading side cannot hide one in its
 * binding side. The failure tests compare tags and codes in order, since one mistake may be
 * reported more than once. Parameter positions count from 1 when binding, but the name lookup
 * answers from 0.
 */
#include "core/base/SQlite3Statement.h"

#include "SqliteErrorRecorder.h"
#include "core/base/SQlite3Connection.h"
#include "sdk/core/manager/imanager.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace s_qlite3_statement_test {

namespace {

class SQlite3StatementTest : public ::testing::Test {
protected:
    // The column has no declared type, so SQLite applies no conversion and typeof() shows the type
    // that was bound.
    void SetUp() override { connection.execute("CREATE TABLE t(v)"); }

    // Binds through `bind` into a fresh row and returns what SQLite stored, as
    // "<type>:<text>".
    std::string storeAndRead(const std::function<bool(SQlite3Statement&)>& bind)
    {
        // Leaves the row inserted next as the only one, so the SELECT below needs no condition.
        connection.execute("DELETE FROM t");
        SQlite3Statement insert(&connection, "INSERT INTO t VALUES(?)");
        EXPECT_TRUE(bind(insert));
        EXPECT_EQ(insert.step(), SQLITE_DONE);
        sqlite3_stmt* read = nullptr;
        // quote() renders the value as an SQL literal: text gets quotes, a blob becomes X'...' and
        // a null the word NULL, so one string can describe every type.
        sqlite3_prepare_v2(connection.handle(), "SELECT typeof(v), quote(v) FROM t", -1, &read, nullptr);
        EXPECT_EQ(sqlite3_step(read), SQLITE_ROW);
        // Copied into a std::string before the finalize, which ends the life of the column
        // pointers.
        std::string out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))) + ":" +
                          reinterpret_cast<const char*>(sqlite3_column_text(read, 1));
        sqlite3_finalize(read);
        return out;
    }

    ovtest::TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection{dir.file("s.db"), &handler};
};

// A binding step and the "<type>:<literal>" string it should leave in the table.
struct BindCase {
    const char* name;
    std::function<bool(SQlite3Statement&)> bind;
    const char* stored;
};

class SQlite3StatementBindTest : public SQlite3StatementTest,
                                 public ::testing::WithParamInterface<BindCase> {};

TEST_P(SQlite3StatementBindTest, bindStoresValue)
{
    EXPECT_EQ(storeAndRead(GetParam().bind), GetParam().stored);
    EXPECT_TRUE(handler.calls.empty());
}

// A zero byte in the middle shows that blobs go by their length: all four bytes arrive as 61 62 00
// 63.
const char kWithZero[] = {'a', 'b', '\0', 'c'};

// Unsigned values with the top bit set are stored as the signed number with the same bits, so
// 4294967295 becomes -1 while 2147483647 stays as it is. A text length of 0 means up to the
// terminating zero; a length of 3 cuts "hello" to "hel". The fractions 2.5 and 0.25 are exact in
// binary, so widening a float changes nothing.
INSTANTIATE_TEST_SUITE_P(
    SQlite3StatementTest, SQlite3StatementBindTest,
    ::testing::Values(
        BindCase{"boolTrue", [](SQlite3Statement& s) { return s.bind_bool(1, true); }, "integer:1"},
        BindCase{"boolFalse", [](SQlite3Statement& s) { return s.bind_bool(1, false); }, "integer:0"},
        BindCase{"int", [](SQlite3Statement& s) { return s.bind_int(1, -42); }, "integer:-42"},
        BindCase{"uintHighBitStoredNegative", [](SQlite3Statement& s) { return s.bind_uint(1, 4294967295u); },
                 "integer:-1"},
        BindCase{"uintLow", [](SQlite3Statement& s) { return s.bind_uint(1, 2147483647u); },
                 "integer:2147483647"},
        BindCase{"int64", [](SQlite3Statement& s) { return s.bind_int64(1, -9000000000LL); },
                 "integer:-9000000000"},
        BindCase{"uint64HighBitStoredNegative",
                 [](SQlite3Statement& s) { return s.bind_uint64(1, 18446744073709551615ULL); }, "integer:-1"},
        BindCase{"double", [](SQlite3Statement& s) { return s.bind_double(1, 2.5); }, "real:2.5"},
        BindCase{"floatWidened", [](SQlite3Statement& s) { return s.bind_float(1, 0.25f); }, "real:0.25"},
        BindCase{"textToZero", [](SQlite3Statement& s) { return s.bind_text(1, "hello", 0); },
                 "text:'hello'"},
        BindCase{"textWithLength", [](SQlite3Statement& s) { return s.bind_text(1, "hello", 3); },
                 "text:'hel'"},
        BindCase{"blob", [](SQlite3Statement& s) { return s.bind_blob(1, kWithZero, 4); },
                 "blob:X'61620063'"},
        BindCase{"null", [](SQlite3Statement& s) { return s.bind_null(1); }, "null:NULL"}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.name); });

TEST_F(SQlite3StatementTest, textIsCopiedAtBind)
{
    char text[] = "first";
    EXPECT_EQ(storeAndRead([&](SQlite3Statement& s) {
                  const bool ok = s.bind_text(1, text, 0);
                  // Overwrites the buffer after the bind but before the step, so a statement that
                  // only kept the pointer would store "other". Both words have five letters, so
                  // the copy fits the array.
                  std::strcpy(text, "other");
                  return ok;
              }),
              "text:'first'");
}

TEST_F(SQlite3StatementTest, failedPrepareIsReported)
{
    SQlite3Statement statement(&connection);
    EXPECT_EQ(statement.prepare("SELEC 1"), SQLITE_ERROR);
    EXPECT_EQ(statement.handle(), nullptr);
    // A plain prepare() reports once; the constructor taking SQL reports the same kind of failure
    // twice, as a later test shows.
    EXPECT_EQ(handler.tags(), std::vector<std::string>{">>prepare_v2(SELEC 1)"});
}

TEST_F(SQlite3StatementTest, failuresAreLoggedUnderCoreSqlite)
{
    ovtest::TempDir logDir;
    // Must come before the statement is built, so that its errors land in the log under logDir.
    manager()->init(logDir.path().c_str(), 7);
    SQlite3Statement statement(&connection, "SELEC 2");
    const auto lines = ovtest::readLogLines(logDir.file("core-sqlite.log"));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"[ERROR] - (99)SQlite3Statement::prepare - sql = SELEC 2 "}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"[ERROR] - (198)SQlite3Statement::check_bind_error"}));
    manager()->init("", 7);
}

TEST_F(SQlite3StatementTest, failedPrepareAtConstructionIsReportedTwice)
{
    SQlite3Statement statement(&connection, "SELECT nosuch FROM t");
    // After the failed prepare the constructor passes the error through the bind check as well,
    // which adds the second report with the same code.
    EXPECT_EQ(handler.tags(), (std::vector<std::string>{">>prepare_v2(SELECT nosuch FROM t)", ">>bind"}));
    EXPECT_EQ(handler.codes(), (std::vector<int>{SQLITE_ERROR, SQLITE_ERROR}));
}

TEST_F(SQlite3StatementTest, bindingWithoutStatementFailsAsErrorNotMisuse)
{
    SQlite3Statement statement(&connection);
    EXPECT_FALSE(statement.bind_int(1, 5));
    EXPECT_FALSE(statement.bind_text(1, "x", 0));
    // SQLite itself answers SQLITE_MISUSE for a null statement; the wrapper gives SQLITE_ERROR
    // instead. The step adds no report, so the two tags below come from the two binds.
    EXPECT_EQ(statement.step(), SQLITE_ERROR);
    EXPECT_EQ(handler.tags(), (std::vector<std::string>{">>bind", ">>bind"}));
    EXPECT_EQ(handler.codes(), (std::vector<int>{SQLITE_ERROR, SQLITE_ERROR}));
}

TEST_F(SQlite3StatementTest, bindOutOfRangeIsReported)
{
    SQlite3Statement statement(&connection, "INSERT INTO t VALUES(?)");
    // The statement has one parameter and positions start at 1, so 2 is the first one out of
    // range.
    EXPECT_FALSE(statement.bind_int(2, 1));
    EXPECT_EQ(handler.codes(), std::vector<int>{SQLITE_RANGE});
    EXPECT_TRUE(statement.check_bind_error(SQLITE_OK));
}

TEST_F(SQlite3StatementTest, namedParameterIndexIsZeroBased)
{
    SQlite3Statement statement(&connection, "INSERT INTO t VALUES(:first + :second)");
    // SQLite numbers :second as 2 and answers 0 for an unknown name; the wrapper returns one less,
    // hence 1 and -1. Add 1 before passing the result to a bind method.
    EXPECT_EQ(SQlite3Statement::bind_parameter_index(statement.handle(), ":second"), 1);
    EXPECT_EQ(SQlite3Statement::bind_parameter_index(statement.handle(), ":none"), -1);
}

TEST_F(SQlite3StatementTest, resetKeepsBindingsAndClearBindingsDropsThem)
{
    SQlite3Statement insert(&connection, "INSERT INTO t VALUES(?)");
    insert.bind_int(1, 9);
    EXPECT_EQ(insert.step(), SQLITE_DONE);
    insert.reset();
    EXPECT_EQ(insert.step(), SQLITE_DONE);
    insert.reset();
    insert.clear_bindings();
    EXPECT_EQ(insert.step(), SQLITE_DONE);
    // Rows stored are 9, 9 and NULL: the second run still had its binding, the third had lost it.
    // That gives a count of 3 with one null.
    SQlite3Statement count(&connection, "SELECT count(*), sum(v IS NULL) FROM t WHERE v = 9 OR v IS NULL");
    ASSERT_EQ(count.step(), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count.handle(), 0), 3);
    EXPECT_EQ(sqlite3_column_int(count.handle(), 1), 1);
}

TEST_F(SQlite3StatementTest, stringPrepareForwardsToOverride)
{
    SQlite3Statement statement(&connection);
    EXPECT_EQ(statement.prepare(std::string("SELECT 1")), SQLITE_OK);
    // The overload taking a std::string must leave a statement that can run, not just return
    // success.
    EXPECT_EQ(statement.step(), SQLITE_ROW);
    statement.finalize();
    EXPECT_EQ(statement.handle(), nullptr);
}

} // namespace

} // namespace s_qlite3_statement_test
