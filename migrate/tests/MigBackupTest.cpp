#include "migrate/strategy/MigBackup.h"
#include "migrate/strategy/CStrategyBase.h"
#include "migrate/strategy/MigrationChain.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace mig_backup_test {

namespace {

using migtest::execSql;
using migtest::queryOne;

// Enough messages that the copy takes several steps.
const char* const kBulk = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                          "INSERT INTO msg SELECT 'bulk' || i, 'g100', hex(randomblob(200)), i FROM n;";

int runStrategy(int number)
{
    ovtest::StdoutCapture out;
    std::unique_ptr<CStrategyBase> strategy = MigrationChain::MakeStrategy(number);
    strategy->SetFolderName("Orvan");
    strategy->SetDataVer(MigrationChain::kLastStrategy, number - 1);
    strategy->update();
    return strategy->AccountLeftBehind() ? -1 : 1;
}

int rootVersion(const migtest::MigTestHome& home)
{
    const std::string text = migtest::dataFormat(home.dataRoot() + "/1000.db3");
    return text.empty() ? 0 : std::stoi(text);
}

struct BackupCase {
    const char* name;
    int strategy; // the one that makes it
};

class MigBackupKillTest : public ::testing::TestWithParam<BackupCase> {};

// A stop in the middle of a copy leaves no backup under its name; the next run
// makes a complete one, holding the database as the strategy found it.
TEST_P(MigBackupKillTest, aRerunAfterAKillDuringTheCopyMakesACompleteBackup)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 0);
    execSql(account + "/1002.db3", kBulk);
    home.setRootVersion(0);
    const std::string backup = account + "/databasebackup/" + GetParam().name;

    migtest::runKilledAt(GetParam().name, [] {
        ovtest::StdoutCapture out;
        MigrationChain::Run(0, MigrationChain::kLastStrategy, "Orvan");
    });
    ASSERT_FALSE(ovtest::fileExists(backup));
    ASSERT_TRUE(ovtest::fileExists(backup + ".part"));

    // The strategies before the one cut short are done; that one runs again.
    for (int number = rootVersion(home) + 1; number <= GetParam().strategy; ++number)
        EXPECT_EQ(1, runStrategy(number)) << number;
    EXPECT_TRUE(MigBackup::IsComplete(backup));
    EXPECT_FALSE(ovtest::fileExists(backup + ".part"));
    const int version = GetParam().name[5] - '0';
    if (version > 0) {
        EXPECT_EQ(std::to_string(version), migtest::dataFormat(backup));
    }
    if (GetParam().name[3] == '2') {
        EXPECT_EQ("2001", queryOne(backup, "select count(*) from msg;"));
    }

    ovtest::StdoutCapture out;
    EXPECT_EQ(1, MigrationChain::Run(rootVersion(home), MigrationChain::kLastStrategy, "Orvan"));
    EXPECT_EQ("6", migtest::dataFormat(account + "/1002.db3"));
}

INSTANTIATE_TEST_SUITE_P(MigBackupTest, MigBackupKillTest,
                         ::testing::Values(BackupCase{"1001_0.db3", 1}, BackupCase{"1002_1.db3", 2},
                                           BackupCase{"1001_1.db3", 2}, BackupCase{"1002_2.db3", 3},
                                           BackupCase{"1001_2.db3", 3}, BackupCase{"1002_3.db3", 4},
                                           BackupCase{"1002_4.db3", 5}, BackupCase{"1002_5.db3", 6}),
                         [](const auto& info) { return std::string(info.param.name).substr(0, 6); });

struct LeftCase {
    const char* name;
    size_t keptBytes; // of the database, as an older run's cut-off copy
};

class MigBackupIncompleteTest : public ::testing::TestWithParam<LeftCase> {};

// A backup an older run left cut off is not trusted: it is made again.
TEST_P(MigBackupIncompleteTest, isReplacedByACompleteCopy)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 1);
    execSql(account + "/1002.db3", kBulk);
    const std::string backup = account + "/databasebackup/1002_1.db3";
    ::mkdir((account + "/databasebackup").c_str(), 0700);
    ovtest::writeFile(backup, ovtest::readFile(account + "/1002.db3").substr(0, GetParam().keptBytes));
    ASSERT_FALSE(MigBackup::IsComplete(backup));

    EXPECT_EQ(1, runStrategy(2));

    EXPECT_TRUE(MigBackup::IsComplete(backup));
    EXPECT_EQ("1", migtest::dataFormat(backup));
    EXPECT_EQ("2001", queryOne(backup, "select count(*) from msg;"));
}

INSTANTIATE_TEST_SUITE_P(MigBackupTest, MigBackupIncompleteTest,
                         ::testing::Values(LeftCase{"empty", 0}, LeftCase{"firstPages", 65536},
                                           LeftCase{"headerOnly", 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A database kept in write-ahead mode, rows still in its log: the copy holds
// them, stands alone, and a later run keeps it as it is.
TEST(MigBackupTest, aCopyOfAWriteAheadDatabaseHoldsItsLogAndIsKept)
{
    migtest::MigTestHome home;
    const std::string account = home.makeAccount("13800000000", 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((account + "/1002.db3").c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; PRAGMA journal_mode=WAL;", nullptr,
                                      nullptr, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, kBulk, nullptr, nullptr, nullptr));
    ASSERT_TRUE(ovtest::fileExists(account + "/1002.db3-wal"));

    const std::string backup = account + "/databasebackup/1002_1.db3";
    ASSERT_TRUE(MigBackup::Make(account, "1002.db3", "1002_1.db3"));
    sqlite3_close(db);
    EXPECT_TRUE(MigBackup::IsComplete(backup));
    EXPECT_EQ("2001", queryOne(backup, "select count(*) from msg;"));
    EXPECT_EQ("delete", queryOne(backup, "PRAGMA journal_mode;"));

    const std::string first = ovtest::readFile(backup);
    execSql(account + "/1002.db3", "DELETE FROM msg;");
    ASSERT_TRUE(MigBackup::Make(account, "1002.db3", "1002_1.db3"));
    EXPECT_EQ(first, ovtest::readFile(backup));
}

} // namespace

} // namespace mig_backup_test
