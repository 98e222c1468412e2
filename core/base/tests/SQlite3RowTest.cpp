/*
 * Reads single values out of a result row and checks how each getter converts them. The fixture
 * turns an SQL expression into a one-row query, so a case needs no table unless it tests storage.
 * Integer getters take a column's text only if all of it is a number, and then cut the value down
 * to the width asked for. Null columns and empty rows fall back to defaults.
 */
#include "core/base/SQlite3Row.h"

#include "SqliteErrorRecorder.h"
#include "core/base/SQlite3Connection.h"
#include "core/base/SQlite3Query.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace s_qlite3_row_test {

namespace {

class SQlite3RowTest : public ::testing::Test {
protected:
    // Row 0 of "SELECT <expression>".
    SQlite3Row select(const std::string& expression)
    {
        // The query is held by the fixture so that it is still alive while the caller reads the
        // row. A second call replaces it, so finish with one row before selecting the next.
        m_query = std::make_unique<SQlite3Query>(&connection, ("SELECT " + expression).c_str());
        return m_query->next_row();
    }

    ovtest::TempDir dir;
    SqliteErrorRecorder handler;
    SQlite3Connection connection{dir.file("r.db"), &handler};

private:
    // Declared last and thus destroyed first, which finalizes the statement while its connection
    // still exists.
    std::unique_ptr<SQlite3Query> m_query;
};

// One column value with the result expected from each of the three integer getters.
struct ParseCase {
    const char* name;
    const char* expression; // the column as SQL
    int32_t asInt;
    uint32_t asUint;
    uint64_t asUint64;
};

class SQlite3RowParseTest : public SQlite3RowTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(SQlite3RowParseTest, integerGettersParseTextStrictly)
{
    const ParseCase& c = GetParam();
    SQlite3Row row = select(c.expression);
    ASSERT_TRUE(row.is_valid());
    EXPECT_EQ(row.get_int(0), c.asInt);
    EXPECT_EQ(row.get_uint(0), c.asUint);
    EXPECT_EQ(row.get_uint64(0), c.asUint64);
}

// Text that is not purely a number gives 0, where SQLite's own conversion would turn '7a' into 7
// and 1.5 into 1. Values too wide for a getter keep their low bits: -4294967297 is -(2^32 + 1),
// whose low 32 bits are all set, so get_int gives -1 and get_uint 4294967295, while get_uint64
// gives 2^64 - 4294967297 = 18446744069414584319.
INSTANTIATE_TEST_SUITE_P(
    SQlite3RowTest, SQlite3RowParseTest,
    ::testing::Values(
        ParseCase{"plain", "'7'", 7, 7, 7}, ParseCase{"integerColumn", "42", 42, 42, 42},
        ParseCase{"negativeText", "'-7'", -7, 4294967289u, 18446744073709551609ull},
        ParseCase{"leadingBlank", "' 7'", 0, 0, 0}, ParseCase{"plusSign", "'+7'", 0, 0, 0},
        ParseCase{"trailingLetter", "'7a'", 0, 0, 0}, ParseCase{"decimalPoint", "1.5", 0, 0, 0},
        ParseCase{"empty", "''", 0, 0, 0}, ParseCase{"loneMinus", "'-'", 0, 0, 0},
        ParseCase{"null", "NULL", 0, 0, 0},
        ParseCase{"storedUintMax", "-1", -1, 4294967295u, 18446744073709551615ull},
        ParseCase{"wrapsAt32Bits", "4294967296", 0, 0, 4294967296ull},
        ParseCase{"negativeWrapsAt32Bits", "-4294967297", -1, 4294967295u, 18446744069414584319ull},
        ParseCase{"smallestInteger", "-9223372036854775808", 0, 0, 9223372036854775808ull},
        ParseCase{"uint64Max", "'18446744073709551615'", -1, 4294967295u, 18446744073709551615ull}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST_F(SQlite3RowTest, unsignedValuesReadBackAsBound)
{
    connection.execute("CREATE TABLE t(a, b)");
    SQlite3Statement insert(&connection, "INSERT INTO t VALUES(?, ?)");
    insert.bind_uint(1, 4294967295u);
    // Above the signed 64-bit range, so SQLite holds it as 18446744073709551000 - 2^64 = -616;
    // get_uint64 undoes the wrap.
    insert.bind_uint64(2, 18446744073709551000ull);
    ASSERT_EQ(insert.step(), SQLITE_DONE);
    SQlite3Row row = select("a, b, typeof(a) FROM t");
    // The 32-bit value was stored as -1, not as 4294967295, so a signed read shows the negative
    // number.
    EXPECT_EQ(row.get_int64(0), -1);
    EXPECT_EQ(row.get_uint(0), 4294967295u);
    EXPECT_EQ(row.get_uint64(1), 18446744073709551000ull);
    EXPECT_STREQ(row.get_text(2), "integer");
}

TEST_F(SQlite3RowTest, textGettersGiveDefaultForNull)
{
    SQlite3Row row = select("NULL, 'abc', ''");
    EXPECT_STREQ(row.get_text(0, "dflt"), "dflt");
    // Without a given default a null column reads as an empty string, not as a null pointer.
    EXPECT_STREQ(row.get_text(0), "");
    EXPECT_EQ(row.get_text_or(0, "dflt"), "dflt");
    EXPECT_EQ(row.get_text_or(1, "dflt"), "abc");
    // An empty string is a value of its own and does not trigger the default.
    EXPECT_EQ(row.get_text_or(2, "dflt"), "");
}

TEST_F(SQlite3RowTest, typedGetters)
{
    SQlite3Row row = select("2.75, 9000000000, 0, 3, x'0102'");
    EXPECT_DOUBLE_EQ(row.get_double(0), 2.75);
    // Chosen to exceed 32 bits, so a getter that narrowed it on the way would fail.
    EXPECT_EQ(row.get_int64(1), 9000000000LL);
    EXPECT_FALSE(row.get_bool(2));
    EXPECT_TRUE(row.get_bool(3));
    EXPECT_EQ(row.column_type(4), SQLITE_BLOB);
    EXPECT_EQ(row.column_bytes(4), 2);
    EXPECT_EQ(row.column_type(0), SQLITE_FLOAT);
}

TEST_F(SQlite3RowTest, emptyRowGivesDefaults)
{
    // A row built without any query, as a caller might hold before the first read; getters must
    // not touch a statement here.
    SQlite3Row row;
    EXPECT_FALSE(row.is_valid());
    EXPECT_STREQ(row.get_text(0, "d"), "d");
    EXPECT_EQ(row.get_int(0), 0);
    EXPECT_EQ(row.get_int64(0), 0);
    EXPECT_EQ(row.column_type(0), SQLITE_NULL);
}

} // namespace

} // namespace s_qlite3_row_test
