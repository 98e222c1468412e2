/*
 * Checks the operations the strategies share and the functions behind the migration_info table.
 * The first group finds account folders, stamps versions and compares a database with the latest
 * version; the second creates, fills, reads and updates the step table. The fixture sets the
 * folder name and a latest version of 2, which the comparisons rely on. Errors are reported as
 * printed text and a false answer, so many tests capture the output and compare it word for word.
 */
#include "migrate/strategy/CStrategy1.h"
#include "migrate/strategy/MigrationInfo.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <list>
#include <string>

namespace c_strategy_base_test {

namespace {

class CStrategyBaseTest : public ::testing::Test {
protected:
    CStrategyBaseTest()
    {
        m_strategy.SetFolderName("Orvan");
        // LatestDataVer() answers the first number, 2; a failing operation must not change it.
        m_strategy.SetDataVer(2, 1);
    }

    // Makes a ledger row for data version 2, open unless a result is given. Rows are found by
    // version and name, so an item built here can also serve as the search key.
    MigrationItem item(const char* key, int result = 0) const
    {
        MigrationItem i;
        i.data_ver = 2;
        i.opr_table_name = key;
        i.result = result;
        return i;
    }

    migtest::MigTestHome m_home;
    // The base is abstract; the simplest strategy carries its operations.
    CStrategy1 m_strategy;
};

TEST_F(CStrategyBaseTest, accountFoldersAreVisibleFoldersOfElevenCharactersStartingWithOne)
{
    const std::string root = m_home.dataRoot();
    // The first two qualify, and "1abcdefghij" shows that digits are not required after the 1. The
    // others have 10 characters, start with 2, have 15 characters, or have 11 but start with a
    // dot.
    for (const char* folder : {"13800000000", "1abcdefghij", "1380000000", "23800000000", "13800000000.bak",
                               ".1380000000", ".3800000000"})
        ::mkdir((root + "/" + folder).c_str(), 0700);
    // The name would qualify, but it is a file and not a folder.
    ovtest::writeFile(root + "/13800000001", "a file");

    ovtest::StdoutCapture out;
    m_strategy.GetDirs();
    const std::string printed = out.take();

    std::vector<std::string> found = m_strategy.AccountFolders();
    // A folder listing has no fixed order, so it is sorted before the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ((std::vector<std::string>{root + "/13800000000", root + "/1abcdefghij"}), found);
    // Position 0 means the output starts with this text: the root printed twice, then a first
    // account. Which account comes first is left open, so the text ends at the 1 both names share.
    EXPECT_EQ(0u, printed.find("CStrategyBase::GetDirs " + root + "CStrategyBase::GetDirs " + root + "/1"))
        << printed;
}

TEST_F(CStrategyBaseTest, aRootThatCannotBeListedLeavesNoAccounts)
{
    m_strategy.SetFolderName("Missing");
    ovtest::StdoutCapture out;
    m_strategy.GetDirs();
    const std::string root = m_strategy.DataRoot();
    // The whole output for a root that does not exist; the pieces follow each other without line
    // breaks.
    EXPECT_EQ("CStrategyBase::GetDirs " + root + "CStrategyBase::GetDirs " + root + "  invalid_handle_value",
              out.take());
    EXPECT_TRUE(m_strategy.AccountFolders().empty());
}

TEST_F(CStrategyBaseTest, versionStampsLeaveExactlyOneRow)
{
    const std::string account = m_home.makeAccount("13800000000");
    const std::string root1000 = m_home.dataRoot() + "/1000.db3";

    // 1000.db3 is made when missing; several rows end as one.
    EXPECT_TRUE(m_strategy.Set1000(2));
    EXPECT_EQ((std::vector<std::string>{"2"}),
              migtest::queryRows(root1000, "select version from DataFormat;"));
    // The account already has a row with 1, so there are now three rows, which a plain UPDATE
    // would leave as three.
    migtest::execSql(account + "/1002.db3", "INSERT INTO DataFormat VALUES (0), (1);");
    EXPECT_TRUE(m_strategy.Set1002(account, 2));
    EXPECT_EQ((std::vector<std::string>{"2"}),
              migtest::queryRows(account + "/1002.db3", "select version from DataFormat;"));

    // An account without 1001.db3 gets none.
    const std::string bare = m_home.dataRoot() + "/13900000000";
    ::mkdir(bare.c_str(), 0700);
    // A missing database counts as success, because there is nothing to stamp; making one would
    // leave the client an empty user database.
    EXPECT_TRUE(m_strategy.Set1001(bare, 2));
    EXPECT_FALSE(ovtest::fileExists(bare + "/1001.db3"));
}

TEST_F(CStrategyBaseTest, aRefusedStampIsReportedAndKeepsTheLatestVersion)
{
    const std::string account = m_home.makeAccount("13800000000");
    // These bytes are not an SQLite file, so the stamp fails on the first access.
    ovtest::writeFile(account + "/1001.db3", std::string(2048, 'x'));
    ovtest::StdoutCapture out;
    EXPECT_FALSE(m_strategy.Set1001(account, 2));
    EXPECT_EQ(0u, out.take().find("Set1001 UNKNOWN_ERROR[26]: "));
    EXPECT_EQ(2, m_strategy.LatestDataVer());
}

TEST_F(CStrategyBaseTest, dataFormatOkComparesWithTheLatestVersion)
{
    // One database, the answer expected for it and the version that must come back through the out
    // parameter.
    struct Case {
        const char* name;
        const char* sql;
        bool ok;
        int version;
    };
    // With 2 as the latest version, 0 and 1 are out of date, while 2 and 5 are current: a database
    // newer than the program is not migrated. A missing table and an empty one both count as
    // version 0.
    const Case cases[] = {
        {"no-table", "CREATE TABLE other (a INT);", false, 0},
        {"empty-table-is-version-0", "CREATE TABLE DataFormat (version INT);", false, 0},
        {"older", "CREATE TABLE DataFormat (version INT); INSERT INTO DataFormat VALUES (1);", false, 1},
        {"same", "CREATE TABLE DataFormat (version INT); INSERT INTO DataFormat VALUES (2);", true, 2},
        {"newer", "CREATE TABLE DataFormat (version INT); INSERT INTO DataFormat VALUES (5);", true, 5},
    };
    ovtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".db3");
        migtest::execSql(path, c.sql);
        // Starts at a value no case expects, so a version of 0 proves that the call wrote it.
        int version = -1;
        EXPECT_EQ(c.ok, m_strategy.DataFormatOk(path, version)) << c.name;
        EXPECT_EQ(c.version, version) << c.name;
    }

    const std::string broken = dir.file("broken.db3");
    ovtest::writeFile(broken, std::string(2048, 'x'));
    int version = -1;
    ovtest::StdoutCapture out;
    EXPECT_FALSE(m_strategy.DataFormatOk(broken, version));
    EXPECT_EQ(0u, out.take().find("DataFormatOk UNKNOWN_ERROR[26]: "));
    // An unreadable database must not lower the latest version, or the accounts checked after it
    // would seem current.
    EXPECT_EQ(2, m_strategy.LatestDataVer());
}

TEST_F(CStrategyBaseTest, migrationTableIsMadeByTheExactStatementAndReadByVersionAndName)
{
    const std::string account = m_home.makeAccount("13800000000");
    const std::string ledger = account + "/1002.db3";

    MigrationItem done = item("room_done");
    {
        ovtest::StdoutCapture out;
        // Without the table the lookup fails with an error and does not merely report that the row
        // is missing.
        EXPECT_FALSE(GetMigrationItem(account, done));
        EXPECT_EQ("GetMigrationItem SQLITE_ERROR[1]: no such table: migration_info " + account, out.take());
    }
    ASSERT_TRUE(CheckMigrationTable(account));
    // Called twice on purpose: an existing table is accepted and left as it is.
    ASSERT_TRUE(CheckMigrationTable(account));
    // SQLite keeps the text of the CREATE statement, so this fails on any change to it, even in
    // spacing or brackets.
    EXPECT_EQ(
        "CREATE TABLE [migration_info] ([data_ver] INT DEFAULT 0, [opr_table_name] VARCHAR, [result] INT "
        "DEFAULT 0)",
        migtest::queryOne(ledger, "select sql from sqlite_master where name = 'migration_info';"));

    std::list<MigrationItem> items{item("room_done"), item("msg_done", 1)};
    ASSERT_TRUE(InsertMigration(account, items));
    EXPECT_FALSE(IsOkMigration(account, item("room_done")));
    // The item passed in has result 0, so the answer comes from the stored row and not from the
    // argument.
    EXPECT_TRUE(IsOkMigration(account, item("msg_done")));
    // A value the table does not hold, so the 0 below must have been read from the row.
    done.result = 7;
    EXPECT_TRUE(GetMigrationItem(account, done));
    EXPECT_EQ(0, done.result);

    EXPECT_TRUE(UpdateMigration(account, item("room_done", 1)));
    EXPECT_TRUE(IsOkMigration(account, item("room_done")));
    // An unknown step is accepted but not added, which is why the count below stays 2.
    EXPECT_TRUE(UpdateMigration(account, item("no_such_step", 1)));
    EXPECT_EQ("2", migtest::queryOne(ledger, "select count(*) from migration_info;"));
    MigrationItem other = item("room_done");
    // The name exists, but under version 2; a row has to match in both.
    other.data_ver = 3;
    EXPECT_FALSE(GetMigrationItem(account, other));
}

TEST_F(CStrategyBaseTest, insertMigrationWritesAllRowsOrNone)
{
    const std::string account = m_home.makeAccount("13800000000");
    ASSERT_TRUE(CheckMigrationTable(account));
    migtest::execSql(account + "/1002.db3",
                     "CREATE TRIGGER refuse BEFORE INSERT ON migration_info WHEN NEW.opr_table_name = 'bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The list is written in order, so "good" is already inserted when "bad" is refused. The count
    // of 0 shows that it was rolled back and "later" was not written.
    std::list<MigrationItem> items{item("good"), item("bad"), item("later")};
    ovtest::StdoutCapture out;
    EXPECT_FALSE(InsertMigration(account, items));
    EXPECT_EQ("InsertMigration SQLITE_CONSTRAINT[19]: refused " + account, out.take());
    EXPECT_EQ("0", migtest::queryOne(account + "/1002.db3", "select count(*) from migration_info;"));
}

} // namespace

} // namespace c_strategy_base_test
