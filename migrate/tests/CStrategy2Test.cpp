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
        EXPECT_EQ("2", queryOne(account + "/databasebackup/1001_1.db3", "select count(*) from orgmember;"));
        EXPECT_EQ("21|1",
                  queryOne(account + "/1002.db3",
                           "select count(*), sum(opr_table_name = 'migration_two_done' and result = 1) "
                           "from migration_info where data_ver = 2;"));
    }
    EXPECT_EQ("2", version(m_home.dataRoot() + "/1000.db3"));
    EXPECT_NE(std::string::npos, printed.find("ClearOrgMember-suc!"));
    EXPECT_EQ(std::string::npos, printed.find("fail"));
}

TEST_F(CStrategy2Test, aFailedAccountIsSetAsideWithoutStoppingTheOthers)
{
    const std::string failing = m_home.makeAccount("13700000000");
    const std::string alreadyAside = m_home.makeAccount("13600000000");
    const std::string healthy = m_home.makeAccount("13900000000");
    for (const std::string& account : {failing, alreadyAside})
        migtest::execSql(account + "/1002.db3",
                         "CREATE TABLE [migration_info] ([data_ver] INT DEFAULT 0, [opr_table_name] VARCHAR, "
                         "[result] INT DEFAULT 0);"
                         "CREATE TRIGGER refuse BEFORE INSERT ON migration_info "
                         "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
    ovtest::writeFile(alreadyAside + "/1002_1_bk.db3", "an earlier failure");

    const std::string printed = migtest::runStrategyTwo();

    EXPECT_NE(std::string::npos, printed.find("CStrategy2-update-InitMigrationTwo-fail-rename " + failing));
    EXPECT_FALSE(ovtest::fileExists(failing + "/1002.db3"));
    EXPECT_EQ("1", version(failing + "/1002_1_bk.db3"));
    EXPECT_EQ("1", version(failing + "/1001.db3"));
    // A set-aside copy is never replaced: the database stays where it was.
    EXPECT_EQ("an earlier failure", ovtest::readFile(alreadyAside + "/1002_1_bk.db3"));
    EXPECT_EQ("1", version(alreadyAside + "/1002.db3"));

    EXPECT_EQ("2", version(healthy + "/1002.db3"));
    EXPECT_EQ("2", version(healthy + "/1001.db3"));
    // 1000.db3 stays unmarked, so the next run comes back to the failed accounts.
    EXPECT_FALSE(ovtest::fileExists(m_home.dataRoot() + "/1000.db3"));
}

TEST_F(CStrategy2Test, anUnreadableDatabaseDoesNotMakeLaterAccountsLookCurrent)
{
    const std::string broken = m_home.makeAccount("13700000000");
    const std::string later = m_home.makeAccount("13900000000");
    ovtest::writeFile(broken + "/1002.db3", std::string(4096, 'x'));

    const std::string printed = migtest::runStrategyTwo();

    EXPECT_NE(std::string::npos, printed.find("DataFormatOk UNKNOWN_ERROR[26]: "));
    EXPECT_TRUE(ovtest::fileExists(broken + "/1002_1_bk.db3"));
    EXPECT_EQ("2", version(later + "/1002.db3"));
}

TEST_F(CStrategy2Test, accountsWithoutMessageDatabaseOrAlreadyCurrentAreLeftAlone)
{
    const std::string bare = m_home.dataRoot() + "/13700000000";
    ::mkdir(bare.c_str(), 0700);
    const std::string current = m_home.makeAccount("13900000000");
    migtest::execSql(current + "/1002.db3", "update DataFormat set version = 2;");

    const std::string printed = migtest::runStrategyTwo();

    EXPECT_EQ((std::vector<std::string>{}), ovtest::listFolder(bare));
    // Only strategy 1's copy: strategy 2 neither removed it nor added its own.
    EXPECT_EQ((std::vector<std::string>{"1001_0.db3"}), ovtest::listFolder(current + "/databasebackup"));
    EXPECT_EQ("2", queryOne(current + "/1001.db3", "select count(*) from orgmember;"));
    EXPECT_EQ(std::string::npos, printed.find("ClearOrgMember"));
    EXPECT_EQ("2", version(m_home.dataRoot() + "/1000.db3"));
}

TEST_F(CStrategy2Test, aStopBeforeTheLedgerIsMarkedLeavesNoRowsBehind)
{
    const std::string account = m_home.makeAccount("13800000000");
    migtest::runStrategyTwoStoppingAt("migration_two_done");
    EXPECT_EQ("0", queryOne(account + "/1002.db3", "select count(*) from migration_info;"));

    migtest::runStrategyTwo();
    EXPECT_EQ("21", queryOne(account + "/1002.db3", "select count(*) from migration_info;"));
    EXPECT_EQ("2", version(account + "/1002.db3"));
}

} // namespace

} // namespace c_strategy2_test
