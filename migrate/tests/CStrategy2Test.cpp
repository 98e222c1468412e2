/*
 * Runs CStrategy2 over whole accounts and checks the outcome for each: backups, ledger, version
 * stamps and the mark in the root's 1000.db3. An account is stamped after its steps succeed, and
 * 1000.db3 after no account is left behind, so a later run finds the work that remains. The
 * failure tests use SQL triggers to make one step fail, look at the untouched account and its
 * healthy neighbour, then remove the trigger and run again.
 */
#include "migrate/strategy/CStrategy2.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace c_strategy2_test {

namespace {

using migtest::queryOne;
using migtest::queryRows;

class CStrategy2Test : public ::testing::Test {
protected:
    // Joins the versions of all rows, so a table with more than one row gives something like "1,2"
    // and fails a comparison with a single number.
    std::string version(const std::string& database) const
    {
        return queryOne(database, "select group_concat(version) from DataFormat;");
    }

    migtest::MigTestHome m_home;
};

TEST_F(CStrategy2Test, migratesEveryAccountWithBackupsLedgerAndVersions)
{
    const std::string first = m_home.makeAccount("13800000000");
    const std::string second = m_home.makeAccount("13900000000");
    ::mkdir((first + "/databasebackup").c_str(), 0700);
    // The run must remove this older copy; the listing below no longer contains it.
    ovtest::writeFile(first + "/databasebackup/1001_0.db3", "strategy 1's copy");

    const std::string printed = migtest::runStrategyTwo();

    for (const std::string& account : {first, second}) {
        EXPECT_EQ("2", version(account + "/1001.db3"));
        EXPECT_EQ("2", version(account + "/1002.db3"));
        EXPECT_EQ("0", queryOne(account + "/1001.db3", "select count(*) from orgmember;"));
        EXPECT_EQ((std::vector<std::string>{"1001_1.db3", "1002_1.db3"}),
                  ovtest::listFolder(account + "/databasebackup"));
        // The backups are the databases as they were before.
        EXPECT_EQ("1", version(account + "/databasebackup/1002_1.db3"));
        // The backup still has the two members that were cleared from the live database, so it was
        // taken before the clearing.
        EXPECT_EQ("2", queryOne(account + "/databasebackup/1001_1.db3", "select count(*) from orgmember;"));
        // The sum counts rows that meet both conditions: 21 steps in all, and the closing step is
        // present once and done.
        EXPECT_EQ("21|1",
                  queryOne(account + "/1002.db3",
                           "select count(*), sum(opr_table_name = 'migration_two_done' and result = 1) "
                           "from migration_info where data_ver = 2;"));
    }
    EXPECT_EQ("2", version(m_home.dataRoot() + "/1000.db3"));
    EXPECT_NE(std::string::npos, printed.find("ClearOrgMember-suc!"));
    EXPECT_EQ(std::string::npos, printed.find("fail"));
}

// One way to make a step fail, with the message expected for it. The name becomes part of the
// test's name.
struct FailedStep {
    const char* name;
    const char* cause; // SQL on the failing account's 1002.db3; "DROP TRIGGER refuse;" removes it
    const char* text;
};

// Gets the accounts and version() from the fixture above and the failure from its parameter.
class CStrategy2FailedStepTest : public CStrategy2Test, public ::testing::WithParamInterface<FailedStep> {};

// The failing account keeps its databases where the client opens them,
// unstamped; the others go on; once the cause is gone a rerun finishes it.
TEST_P(CStrategy2FailedStepTest, leavesTheAccountInPlaceForARerun)
{
    const std::string failing = m_home.makeAccount("13700000000");
    const std::string healthy = m_home.makeAccount("13900000000");
    migtest::execSql(failing + "/1002.db3", GetParam().cause);
    // The message identifiers are noted after the cause is set, because a cause may add messages
    // of its own.
    const std::string before = queryOne(failing + "/1002.db3", "select group_concat(id) from msg;");

    const std::string printed = migtest::runStrategyTwo();

    // The printed text ends with the account's path, which ties the failure to this account and
    // not the healthy one.
    EXPECT_NE(std::string::npos, printed.find(GetParam().text + failing)) << printed;
    // Neither database is stamped, although the failure lies in 1002.db3 alone; both versions have
    // to move together.
    EXPECT_EQ("1", version(failing + "/1002.db3"));
    EXPECT_EQ("1", version(failing + "/1001.db3"));
    EXPECT_EQ(before, queryOne(failing + "/1002.db3", "select group_concat(id) from msg;"));
    // The databases must not be moved aside under another name, or the client would find none to
    // open.
    EXPECT_FALSE(ovtest::fileExists(failing + "/1002_1_bk.db3"));
    EXPECT_EQ("2", version(healthy + "/1002.db3"));
    EXPECT_EQ("2", version(healthy + "/1001.db3"));
    // 1000.db3 stays unmarked, so the next run comes back to the failed account.
    EXPECT_FALSE(ovtest::fileExists(m_home.dataRoot() + "/1000.db3"));

    // Each cause names its trigger refuse, so this one statement repairs them all.
    migtest::execSql(failing + "/1002.db3", "DROP TRIGGER refuse;");
    const std::string again = migtest::runStrategyTwo();
    EXPECT_EQ("2", version(failing + "/1002.db3")) << again;
    EXPECT_EQ("2", version(failing + "/1001.db3"));
    // Room 5 is a bulletin room, so its messages must have moved to the new identifier. The ledger
    // case has no such room, and the count is 0 there anyway.
    EXPECT_EQ("0", queryOne(failing + "/1002.db3", "select count(*) from msg where room_id = '5';"));
    EXPECT_EQ("2", version(m_home.dataRoot() + "/1000.db3"));
}

// The ledger case makes the table in advance, because a trigger needs a table to sit on; creating
// the ledger must therefore accept one that exists. The message case lets the earlier steps pass
// and refuses the first change of room_id.
INSTANTIATE_TEST_SUITE_P(
    CStrategy2Test, CStrategy2FailedStepTest,
    ::testing::Values(
        FailedStep{"ledger",
                   "CREATE TABLE [migration_info] ([data_ver] INT DEFAULT 0, [opr_table_name] VARCHAR, "
                   "[result] INT DEFAULT 0);"
                   "CREATE TRIGGER refuse BEFORE INSERT ON migration_info "
                   "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;",
                   "CStrategy2-update-InitMigrationTwo-fail "},
        FailedStep{"messageMove",
                   "INSERT INTO room VALUES ('5', 'Bulletin', 3, 1, 0);"
                   "INSERT INTO msg VALUES ('m2', '5', 'notice', 2);"
                   "CREATE TRIGGER refuse BEFORE UPDATE OF room_id ON msg "
                   "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;",
                   "CStrategy2-update-Msg-fail "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CStrategy2Test, anUnreadableDatabaseDoesNotMakeLaterAccountsLookCurrent)
{
    const std::string broken = m_home.makeAccount("13700000000");
    const std::string later = m_home.makeAccount("13900000000");
    // Plain text instead of an SQLite file, which makes SQLite report error 26 when the version is
    // read.
    ovtest::writeFile(broken + "/1002.db3", std::string(4096, 'x'));

    const std::string printed = migtest::runStrategyTwo();

    EXPECT_NE(std::string::npos, printed.find("DataFormatOk UNKNOWN_ERROR[26]: "));
    // The file is left as it was, neither repaired nor replaced.
    EXPECT_EQ(std::string(4096, 'x'), ovtest::readFile(broken + "/1002.db3"));
    EXPECT_EQ("2", version(later + "/1002.db3"));
}

TEST_F(CStrategy2Test, accountsWithoutMessageDatabaseOrAlreadyCurrentAreLeftAlone)
{
    const std::string bare = m_home.dataRoot() + "/13700000000";
    ::mkdir(bare.c_str(), 0700);
    const std::string current = m_home.makeAccount("13900000000");
    // Only the message database is set to 2 while 1001.db3 stays behind, so this also shows that
    // 1002.db3 decides whether an account is due.
    migtest::execSql(current + "/1002.db3", "update DataFormat set version = 2;");

    const std::string printed = migtest::runStrategyTwo();

    EXPECT_EQ((std::vector<std::string>{}), ovtest::listFolder(bare));
    // Only strategy 1's copy: strategy 2 neither removed it nor added its own.
    EXPECT_EQ((std::vector<std::string>{"1001_0.db3"}), ovtest::listFolder(current + "/databasebackup"));
    // Both members are still there, so the skipped account's user database was not touched.
    EXPECT_EQ("2", queryOne(current + "/1001.db3", "select count(*) from orgmember;"));
    EXPECT_EQ(std::string::npos, printed.find("ClearOrgMember"));
    // Skipped accounts do not count as left behind, so the root is marked.
    EXPECT_EQ("2", version(m_home.dataRoot() + "/1000.db3"));
}

TEST_F(CStrategy2Test, aStopBeforeTheLedgerIsMarkedLeavesNoRowsBehind)
{
    const std::string account = m_home.makeAccount("13800000000");
    migtest::runStrategyTwoStoppingAt("migration_two_done");
    // The table exists but is empty: the rows and the closing mark are written together, and a
    // stop in between undoes them all.
    EXPECT_EQ("0", queryOne(account + "/1002.db3", "select count(*) from migration_info;"));

    migtest::runStrategyTwo();
    // Had the first rows stayed, the second run would bring the count to 42.
    EXPECT_EQ("21", queryOne(account + "/1002.db3", "select count(*) from migration_info;"));
    EXPECT_EQ("2", version(account + "/1002.db3"));
}

} // namespace

} // namespace c_strategy2_test
