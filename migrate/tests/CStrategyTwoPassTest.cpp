/*
 * Runs strategies 3 to 6 against throwaway homes and reads the database files back to see what
 * each one changed. Each test makes accounts at the version just below the strategy, passes that
 * same version to run(), then checks columns, indexes, the DataFormat versions or the printed
 * lines. The later tests cover a missing message database, an account that fails among others, and
 * a run stopped before it wrote its version.
 */
#include "migrate/strategy/CStrategy3.h"
#include "migrate/strategy/CStrategy4.h"
#include "migrate/strategy/CStrategy5.h"
#include "migrate/strategy/CStrategy6.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace c_strategy_two_pass_test {

namespace {

using migtest::columns;
using migtest::execSql;
using migtest::queryOne;
using migtest::queryRows;
using Rows = std::vector<std::string>;

// Each row reads "name:sql", sorted by name, so a test can compare the whole list. SQLite keeps a
// null sql for the indexes it makes itself for UNIQUE and PRIMARY KEY, and the filter leaves those
// out.
Rows indexes(const std::string& database)
{
    return queryRows(database, "select name || ':' || sql from sqlite_master where type = 'index' and sql is "
                               "not null order by name;");
}

// Runs the strategy's passes as the migration thread does; what it printed.
std::string run(CStrategyTwoPass& strategy, int localVersion)
{
    strategy.SetFolderName("Orvan");
    // The second number has to match the version the accounts were made with: CStrategy3 gets 2,
    // CStrategy4 gets 3.
    strategy.SetDataVer(6, localVersion);
    ovtest::StdoutCapture out;
    // This holds for a run with a failed account too; such a failure shows in AccountLeftBehind(),
    // not in the result of update().
    EXPECT_TRUE(strategy.update());
    return out.take();
}

// Column names must be compared whole. A table with only latest_read_others still needs
// latest_read, and app_version must not pass for version. The cases where the column already
// exists guard the other side, since SQLite refuses to add a column twice.
TEST(CStrategyTwoPassTest, strategyThreeAddsEachColumnMissingByExactName)
{
    struct Case {
        const char* name;
        const char* table;
        const char* database;
        const char* create;
        // In table order. ADD COLUMN appends, so in the first case latest_read ends up behind
        // latest_read_others.
        Rows expected;
    };
    const Case cases[] = {
        {"a longer name does not hide latest_read",
         "room_user",
         "1002.db3",
         "CREATE TABLE room_user (room_id VARCHAR, uid INT, latest_read_others INT64 NOT NULL DEFAULT 0);",
         {"room_id", "uid", "latest_read_others", "latest_read"}},
        {"both read positions",
         "room_user",
         "1002.db3",
         "CREATE TABLE room_user ([room_id] VARCHAR, [uid] INT);",
         {"room_id", "uid", "latest_read", "latest_read_others"}},
        {"version inside another name",
         "msg",
         "1002.db3",
         "CREATE TABLE msg (id VARCHAR, room_id VARCHAR, "
         "time INT64, app_version VARCHAR);",
         {"id", "room_id", "time", "app_version", "version"}},
        {"version already there, unbracketed",
         "msg",
         "1002.db3",
         "CREATE TABLE msg (id VARCHAR, room_id VARCHAR, time INT64, version INT);",
         {"id", "room_id", "time", "version"}},
        {"location",
         "group_member",
         "1001.db3",
         "CREATE TABLE group_member (group_id VARCHAR, uid INT);",
         {"group_id", "uid", "location"}},
        {"location already there",
         "group_member",
         "1001.db3",
         "CREATE TABLE group_member (group_id VARCHAR, uid INT, location INT);",
         {"group_id", "uid", "location"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        migtest::MigTestHome home;
        const std::string account = home.makeAccount("13800000000", 2);
        const std::string database = account + "/" + c.database;
        // Only the table under test is replaced; the rest of the account stays as makeAccount()
        // left it.
        execSql(database, std::string("DROP TABLE ") + c.table + ";" + c.create);

        CStrategy3 strategy;
        const std::string printed = run(strategy, 2);

        EXPECT_EQ(c.expected, columns(database, c.table));
        // Expected in the msg and group_member cases as well, because there the account's stock
        // room_user still lacks the column.
        EXPECT_NE(std::string::npos,
                  printed.find("CStrategy3::AltTable() -- ALTER TABLE room_user ADD COLUMN "
                               "latest_read INT64 NOT NULL DEFAULT 0 -- succeed"));
        // A column that is already there has to be skipped, not tried and reported as an error.
        EXPECT_EQ(std::string::npos, printed.find("AltTable UNKNOWN")) << printed;
        EXPECT_EQ("3", migtest::dataFormat(account + "/1002.db3"));
        EXPECT_EQ("3", migtest::dataFormat(account + "/1001.db3"));
        EXPECT_EQ("3", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
    }
}

TEST(CStrategyTwoPassTest, indexStrategiesReplaceTheOldIndexAndKeepOnesOfTheSameName)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 3);
    const std::string msgDb = account + "/1002.db3";
    // One of the new names already taken by an index of another make.
    execSql(msgDb, "CREATE INDEX idx_t ON msg(id);");

    CStrategy4 four;
    run(four, 3);
    // The whole list is compared, so a leftover msg_index would fail here. The idx_t made above
    // keeps its msg(id) definition, as SQLite does not replace an index of the same name.
    EXPECT_EQ((Rows{"idx_r_t:CREATE INDEX idx_r_t ON msg(room_id ASC,time DESC)",
                    "idx_r_tp:CREATE INDEX idx_r_tp ON room(id,type)",
                    "idx_r_u:CREATE INDEX idx_r_u ON room_user(room_id,uid)",
                    "idx_t:CREATE INDEX idx_t ON msg(id)"}),
              indexes(msgDb));
    EXPECT_EQ("4", migtest::dataFormat(msgDb));
    EXPECT_EQ("4", migtest::dataFormat(account + "/1001.db3"));

    // Strategy 5 on a database that still has the old index.
    execSql(msgDb, "CREATE INDEX msg_index ON msg(room_id, time);");
    CStrategy5 five;
    run(five, 4);
    const Rows after = indexes(msgDb);
    // The four indexes from strategy 4 plus idx_id. Had msg_index survived there would be six.
    EXPECT_EQ(5u, after.size());
    // First in the list because "idx_id" sorts before "idx_r_t".
    EXPECT_EQ("idx_id:CREATE INDEX idx_id ON msg(id)", after.front());
    EXPECT_EQ("5", migtest::dataFormat(msgDb));
    EXPECT_EQ("5", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
}

TEST(CStrategyTwoPassTest, strategySixAddsErrorTypeAndHandlesAnAccountWithoutMessages)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 5);
    const std::string userOnly = home.makeAccount("13900000000", 5);
    ::unlink((userOnly + "/1002.db3").c_str());

    CStrategy6 six;
    run(six, 5);

    EXPECT_EQ((Rows{"id", "msg_id", "name", "path", "error_type"}), columns(account + "/1002.db3", "file"));
    EXPECT_EQ("6", migtest::dataFormat(account + "/1002.db3"));
    EXPECT_EQ("6", migtest::dataFormat(userOnly + "/1001.db3"));
    // SQLite creates a missing file when it opens one with default flags, so merely opening the
    // message database could leave an empty one behind.
    EXPECT_FALSE(ovtest::fileExists(userOnly + "/1002.db3"));
    EXPECT_FALSE(ovtest::fileExists(userOnly + "/databasebackup/1002_5.db3"));
    EXPECT_TRUE(ovtest::fileExists(account + "/databasebackup/1002_5.db3"));
    EXPECT_EQ("6", migtest::dataFormat(home.dataRoot() + "/1000.db3"));
}

TEST(CStrategyTwoPassTest, aFailedAccountKeepsItsVersionWhileTheOthersMoveOn)
{
    struct Case {
        const char* name;
        // Serves twice: as the text to look for in the output and, through the result code in
        // brackets, as the choice of how the account is broken.
        std::string expectedLine;
    };
    const Case cases[] = {
        {"damaged database", "DataFormatOk UNKNOWN_ERROR[26]: "},
        {"refused version", "Set1002 SQLITE_CONSTRAINT[19]: disk says no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        migtest::MigTestHome home;
        const std::string broken = home.makeAccount("13700000000", 2);
        const std::string later = home.makeAccount("13900000000", 2);
        // Code 26 is SQLite's "not a database", which a file of 4096 x's gives for want of a valid
        // header. The trigger for code 19 leaves the database readable and refuses only new
        // DataFormat rows, so it is the version write that fails.
        if (c.expectedLine.find("[26]") != std::string::npos)
            ovtest::writeFile(broken + "/1002.db3", std::string(4096, 'x'));
        else
            execSql(broken + "/1002.db3", "CREATE TRIGGER refuse BEFORE INSERT ON DataFormat "
                                          "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");

        CStrategy3 strategy;
        const std::string printed = run(strategy, 2);

        EXPECT_NE(std::string::npos, printed.find(c.expectedLine)) << printed;
        EXPECT_TRUE(strategy.AccountLeftBehind());
        // Only the refused version can be read back; the damaged file holds none. The old 2 must
        // survive the refused insert, or the next run could not tell where the account stands.
        if (c.expectedLine.find("[19]") != std::string::npos) {
            EXPECT_EQ("2", migtest::dataFormat(broken + "/1002.db3"));
        }
        // One account's error does not make the later ones look current.
        for (const char* database : {"/1001.db3", "/1002.db3"})
            EXPECT_EQ("3", migtest::dataFormat(later + database));
        // The root stays unmarked, so the next run comes back to the account.
        EXPECT_FALSE(ovtest::fileExists(home.dataRoot() + "/1000.db3"));
    }
}

TEST(CStrategyTwoPassTest, aStopBetweenWorkAndVersionIsHarmlessForTheNextRun)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 2);
    migtest::runStoppingAt("1002.db3", [] {
        CStrategy3 strategy;
        run(strategy, 2);
    });
    // Still 2, so the stop came before the version was written, and the next run has to do this
    // database again.
    EXPECT_EQ("2", migtest::dataFormat(account + "/1002.db3"));

    // A fresh object, so nothing remembered from the stopped run can help; what is already done
    // must be seen in the database itself.
    CStrategy3 again;
    const std::string printed = run(again, 2);
    EXPECT_EQ(std::string::npos, printed.find("UNKNOWN")) << printed;
    // Each read position appears exactly once, whichever of the two runs added it.
    EXPECT_EQ((Rows{"room_id", "uid", "name", "latest_read", "latest_read_others"}),
              columns(account + "/1002.db3", "room_user"));
    EXPECT_EQ("3", migtest::dataFormat(account + "/1002.db3"));
}

} // namespace

} // namespace c_strategy_two_pass_test
