#include "migrate/sql/MigSchema.h"
#include "migrate/sql/MigSqlDB.h"
#include "migrate/sql/MigSqlException.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace mig_sql_test {

namespace {

// The message of the exception that call throws; fails the test when none.
std::string thrownMessage(const std::function<void()>& call, int* code = nullptr)
{
    try {
        call();
    } catch (const MigSqlException& e) {
        if (code)
            *code = e.errorCode();
        return e.errorMessage();
    }
    ADD_FAILURE() << "no MigSqlException";
    return {};
}

class MigSqlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.file("test.db3");
        migtest::execSql(m_path, "CREATE TABLE t (n INT, s VARCHAR);"
                                 "INSERT INTO t VALUES (1, 'one'), (2, NULL), (NULL, 'three');");
        m_db.open(m_path.c_str());
    }

    ovtest::TempDir m_dir;
    std::string m_path;
    MigSqlDB m_db;
};

TEST(MigSqlExceptionTest, namesCodesAndFormatsMessages)
{
    struct Case {
        int code;
        const char* name;
    };
    for (const Case& c : {Case{0, "SQLITE_OK"}, Case{1, "SQLITE_ERROR"}, Case{5, "SQLITE_BUSY"},
                          Case{25, "SQLITE_RANGE"}, Case{26, "UNKNOWN_ERROR"}, Case{100, "SQLITE_ROW"},
                          Case{101, "SQLITE_DONE"}, Case{1000, "MIGSQL_ERROR"}, Case{-1, "UNKNOWN_ERROR"}})
        EXPECT_STREQ(c.name, MigSqlException::errorCodeAsString(c.code)) << c.code;

    const MigSqlException original(1000, "Database not open");
    const MigSqlException copy(original);
    EXPECT_STREQ("MIGSQL_ERROR[1000]: Database not open", copy.errorMessage());
    EXPECT_EQ(1000, copy.errorCode());
    EXPECT_STREQ("SQLITE_ERROR[1]: ", MigSqlException(1, nullptr).errorMessage());
    // A detail SQLite allocated is freed once the message is made.
    EXPECT_STREQ("SQLITE_FULL[13]: disk", MigSqlException(13, sqlite3_mprintf("disk"), true).errorMessage());
}

TEST(MigSqlDBTest, everyOperationButOpenAndCloseNeedsAnOpenDatabase)
{
    MigSqlDB db;
    EXPECT_NO_THROW(db.close());
    const std::function<void()> calls[] = {
        [&] { db.execDML("select 1;"); },          [&] { db.execQuery("select 1;"); },
        [&] { db.compileStatement("select 1;"); }, [&] { db.beginTransaction(); },
        [&] { db.commitTransaction(); },
    };
    for (const auto& call : calls)
        EXPECT_EQ("MIGSQL_ERROR[1000]: Database not open", thrownMessage(call));
}

TEST(MigSqlDBTest, aFileThatIsNoDatabaseOpensButFailsItsFirstQuery)
{
    ovtest::TempDir dir;
    const std::string path = dir.file("notes.db3");
    ovtest::writeFile(path, std::string(4096, 'x'));
    MigSqlDB db;
    EXPECT_EQ(SQLITE_OK, db.open(path.c_str()));
    int code = 0;
    const std::string message = thrownMessage([&] { db.execQuery("select * from sqlite_master;"); }, &code);
    EXPECT_EQ(26, code);
    EXPECT_EQ(0u, message.rfind("UNKNOWN_ERROR", 0)) << message;
}

TEST_F(MigSqlTest, queriesReadRowsAndNullsAsTheCallerSays)
{
    MigSqlQuery rows = m_db.execQuery("select n, s from t order by rowid;");
    ASSERT_EQ(2, rows.numFields());
    std::string seen;
    for (; !rows.eof(); rows.nextRow())
        seen += std::to_string(rows.getIntField(0, -7)) + ":" + rows.getStringField(1, "null") + " ";
    EXPECT_EQ("1:one 2:null -7:three ", seen);
    EXPECT_TRUE(rows.eof());
}

TEST_F(MigSqlTest, fieldIndexOutsideTheColumnsIsTheWrappersError)
{
    MigSqlQuery rows = m_db.execQuery("select n, s from t;");
    for (int field : {-1, 2}) {
        int code = 0;
        EXPECT_EQ("MIGSQL_ERROR[1000]: Invalid field index requested",
                  thrownMessage([&] { rows.fieldDataType(field); }, &code));
        EXPECT_EQ(1000, code);
    }
    EXPECT_EQ(SQLITE_INTEGER, rows.fieldDataType(0));
}

TEST_F(MigSqlTest, statementsThatReturnNoRowsGiveAnEndedQuery)
{
    EXPECT_EQ(0, m_db.execDML("update t set n = 5 where n = 99;"));
    EXPECT_EQ(3, m_db.execDML("update t set s = 'x';"));
    MigSqlQuery created = m_db.execQuery("CREATE TABLE u (a INT);");
    EXPECT_TRUE(created.eof());
    EXPECT_TRUE(MigSchema::hasTable(m_db, "u"));
}

TEST_F(MigSqlTest, errorsCarrySqlitesCodeAndText)
{
    int code = 0;
    EXPECT_EQ("SQLITE_ERROR[1]: no such table: missing",
              thrownMessage([&] { m_db.execQuery("select * from missing;"); }, &code));
    EXPECT_EQ(1, code);
    EXPECT_EQ("SQLITE_ERROR[1]: no such table: missing",
              thrownMessage([&] { m_db.execDML("delete from missing;"); }));
    MigSqlStatement statement = m_db.compileStatement("select ?;");
    EXPECT_EQ("SQLITE_RANGE[25]: Error binding int param", thrownMessage([&] { statement.bind(2, 1); }));
    EXPECT_EQ("SQLITE_RANGE[25]: Error binding string param", thrownMessage([&] { statement.bind(0, "a"); }));
    statement.finalize();
    EXPECT_EQ("MIGSQL_ERROR[1000]: Null Virtual Machine pointer",
              thrownMessage([&] { statement.execDML(); }));
    EXPECT_NO_THROW(statement.finalize());
}

TEST_F(MigSqlTest, aStatementRunsAgainAfterEachExecution)
{
    MigSqlStatement insert = m_db.compileStatement("insert into t(n, s) values(?, ?);");
    for (int n : {10, 11}) {
        insert.bind(1, n);
        insert.bind(2, "new");
        EXPECT_EQ(1, insert.execDML());
    }
    insert.finalize();
    EXPECT_EQ(2, m_db.execQuery("select count(*) from t where s = 'new';").getIntField(0));
}

TEST_F(MigSqlTest, aStepThatFailsMidwayEndsTheQueryWithoutFreeingTwice)
{
    // The second row overflows at run time.
    const char* sql =
        "select case when n = 2 then abs(-9223372036854775807 - 1) else n end from t where n is not null;";
    MigSqlQuery owned = m_db.execQuery(sql);
    EXPECT_EQ("SQLITE_ERROR[1]: integer overflow", thrownMessage([&] { owned.nextRow(); }));
    EXPECT_EQ("MIGSQL_ERROR[1000]: Null Virtual Machine pointer", thrownMessage([&] { owned.eof(); }));

    // A statement's query leaves the statement to it, which still runs again.
    MigSqlStatement statement = m_db.compileStatement(sql);
    {
        MigSqlQuery borrowed = statement.execQuery();
        EXPECT_EQ(1, borrowed.getIntField(0));
        EXPECT_EQ("SQLITE_ERROR[1]: integer overflow", thrownMessage([&] { borrowed.nextRow(); }));
        EXPECT_TRUE(borrowed.eof());
    }
    EXPECT_EQ(1, statement.execQuery().getIntField(0));
    EXPECT_NO_THROW(statement.finalize());
}

TEST_F(MigSqlTest, assigningAQueryFinalisesTheOldOneAndTakesTheOther)
{
    MigSqlQuery query = m_db.execQuery("select 1;");
    query = m_db.execQuery("select s from t where n = 1;");
    EXPECT_STREQ("one", query.getStringField(0));
    query.finalize();
    // Every statement is gone: the connection closes cleanly.
    EXPECT_NO_THROW(m_db.close());
}

TEST_F(MigSqlTest, closingWithAnOpenTransactionRollsItBack)
{
    EXPECT_EQ(SQLITE_OK, m_db.beginTransaction());
    m_db.execDML("delete from t;");
    m_db.close();
    EXPECT_EQ("3", migtest::queryOne(m_path, "select count(*) from t;"));
    m_db.open(m_path.c_str());
    EXPECT_EQ(SQLITE_OK, m_db.beginTransaction());
    m_db.execDML("delete from t;");
    EXPECT_EQ(SQLITE_OK, m_db.commitTransaction());
    EXPECT_NE(SQLITE_OK, m_db.commitTransaction());
    EXPECT_EQ("0", migtest::queryOne(m_path, "select count(*) from t;"));
}

TEST_F(MigSqlTest, columnsAreKnownByExactName)
{
    m_db.execDML("CREATE TABLE room_user (id INT, latest_read_others INT);");
    EXPECT_TRUE(MigSchema::hasColumn(m_db, "room_user", "latest_read_others"));
    EXPECT_FALSE(MigSchema::hasColumn(m_db, "room_user", "latest_read"));
    EXPECT_FALSE(MigSchema::hasColumn(m_db, "missing", "id"));
    EXPECT_FALSE(MigSchema::hasTable(m_db, "room"));
}

} // namespace

} // namespace mig_sql_test
