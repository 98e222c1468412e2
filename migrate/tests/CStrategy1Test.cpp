/*
 * Runs CStrategy1 over test accounts and checks what it leaves in their SQLite files. The strategy
 * adds missing columns to orggroup and organization, resets the organisation version when it does
 * so, stamps DataFormat with 1 and keeps a copy of the old user database. The folder name and
 * versions must be set before update(); the tests then query the files directly. Failures show in
 * the captured output and in AccountLeftBehind().
 */
#include "migrate/strategy/CStrategy1.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace c_strategy1_test {

namespace {

using migtest::columns;
using migtest::execSql;
using migtest::queryOne;
using migtest::queryRows;
using Rows = std::vector<std::string>;

class CStrategy1Test : public ::testing::Test {
protected:
    // Runs strategy 1 as the migration thread does; what it printed.
    std::string run()
    {
        m_strategy.SetFolderName("Orvan");
        // The first number is the latest version, which accounts are compared with: one already at
        // 6 is skipped, one at 0 is migrated.
        m_strategy.SetDataVer(6, 0);
        ovtest::StdoutCapture out;
        // update() answers true even when an account failed, so that has to be read from
        // AccountLeftBehind(); the refused-repair test comes through here as well.
        EXPECT_TRUE(m_strategy.update());
        return out.take();
    }

    // Declared before the strategy, so it is built first and destroyed last.
    migtest::MigTestHome m_home;
    CStrategy1 m_strategy;
};

TEST_F(CStrategy1Test, addsTheOrganisationColumnsResetsVersionsAndStampsEveryDatabase)
{
    const std::string account = m_home.makeAccount("13800000000", 0);
    const std::string userDb = account + "/1001.db3";

    const std::string printed = run();

    // An added column goes to the end of its table, so topmost and limit_view_member come last.
    EXPECT_EQ((Rows{"id", "org_id", "name", "parent_id", "topmost"}), columns(userDb, "orggroup"));
    EXPECT_EQ((Rows{"id", "name", "root_grpid", "version", "limit_view_member"}),
              columns(userDb, "organization"));
    EXPECT_EQ("0", queryOne(userDb, "select version from organization;"));
    // The stamp is this strategy's own format, 1, not the latest version 6 given to SetDataVer.
    EXPECT_EQ("1", migtest::dataFormat(userDb));
    EXPECT_EQ("1", migtest::dataFormat(account + "/1002.db3"));
    EXPECT_EQ("1", migtest::dataFormat(m_home.dataRoot() + "/1000.db3"));
    // The copy is the database as it was.
    EXPECT_EQ("12", queryOne(account + "/databasebackup/1001_0.db3", "select version from organization;"));
    EXPECT_EQ(std::string::npos, printed.find("Repair "));
}

TEST_F(CStrategy1Test, columnsAlreadyThereAreRecognisedByExactName)
{
    struct Case {
        const char* name;
        const char* orgGroup;
        const char* organization;
        // The version reset goes with adding the column: 12 stays when the columns exist and
        // becomes 0 when they had to be added.
        const char* expectedOrgVersion;
    };
    const Case cases[] = {
        // Bracketed, as a client that made the tables with them wrote them.
        {"bracketed", "CREATE TABLE orggroup ([id] INT, [topmost] INT);",
         "CREATE TABLE organization ([id] INT, [version] INT, [limit_view_member] INT);", "12"},
        // Added earlier by an ALTER, which leaves them unbracketed.
        {"unbracketed", "CREATE TABLE orggroup (id INT, topmost INT);",
         "CREATE TABLE organization (id INT, version INT, limit_view_member INT);", "12"},
        // A longer name that holds the column's is another column.
        {"longer name", "CREATE TABLE orggroup (id INT, topmost_time INT);",
         "CREATE TABLE organization (id INT, version INT, limit_view_member_count INT);", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        migtest::MigTestHome home;
        const std::string account = home.makeAccount("13800000000", 0);
        const std::string userDb = account + "/1001.db3";
        // The three values match the three columns each case gives organization; 12 is the version
        // a reset would overwrite.
        execSql(userDb, std::string("DROP TABLE orggroup; DROP TABLE organization;") + c.orgGroup +
                            c.organization + "INSERT INTO organization VALUES (7, 12, NULL);");
        const Rows groupBefore = columns(userDb, "orggroup");
        const Rows orgBefore = columns(userDb, "organization");

        CStrategy1 strategy;
        strategy.SetFolderName("Orvan");
        strategy.SetDataVer(6, 0);
        ovtest::StdoutCapture out;
        strategy.update();
        const std::string printed = out.take();

        EXPECT_EQ(std::string::npos, printed.find("Repair ")) << printed;
        // Here alone something is missing: orggroup goes from 2 columns to 3 and organization from
        // 3 to 4.
        const bool adds = std::string(c.name) == "longer name";
        EXPECT_EQ(groupBefore.size() + (adds ? 1 : 0), columns(userDb, "orggroup").size());
        EXPECT_EQ(orgBefore.size() + (adds ? 1 : 0), columns(userDb, "organization").size());
        EXPECT_EQ(c.expectedOrgVersion, queryOne(userDb, "select version from organization;"));
        // An account that needs no repair is stamped all the same.
        EXPECT_EQ("1", migtest::dataFormat(userDb));
    }
}

TEST_F(CStrategy1Test, aRefusedRepairLeavesTheAccountBehindWithNothingHalfDone)
{
    const std::string broken = m_home.makeAccount("13700000000", 0);
    const std::string later = m_home.makeAccount("13900000000", 0);
    // The reset of the versions fails after the column was added.
    execSql(broken + "/1001.db3", "CREATE TRIGGER refuse BEFORE UPDATE ON organization "
                                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");

    const std::string printed = run();

    EXPECT_NE(std::string::npos, printed.find("Repair SQLITE_CONSTRAINT[19]: disk says no " + broken))
        << printed;
    EXPECT_TRUE(m_strategy.AccountLeftBehind());
    // The column went with the failed reset; the account keeps format 0.
    EXPECT_EQ((Rows{"id", "name", "root_grpid", "version"}), columns(broken + "/1001.db3", "organization"));
    // The account starts without a DataFormat table, so its absence shows that neither database
    // was stamped.
    for (const char* database : {"/1001.db3", "/1002.db3"})
        EXPECT_EQ(Rows{},
                  queryRows(broken + database, "select name from sqlite_master where name = 'DataFormat';"));
    // Later accounts are still compared with the true latest version.
    EXPECT_EQ("1", migtest::dataFormat(later + "/1001.db3"));
    // 1000.db3 stands for the whole root, so it must not be stamped while an account is left
    // behind.
    EXPECT_FALSE(ovtest::fileExists(m_home.dataRoot() + "/1000.db3"));

    // Once the database takes it, the next run finishes the account.
    execSql(broken + "/1001.db3", "DROP TRIGGER refuse;");
    CStrategy1 again;
    again.SetFolderName("Orvan");
    again.SetDataVer(6, 0);
    ovtest::StdoutCapture out;
    again.update();
    out.take();
    EXPECT_EQ("0", queryOne(broken + "/1001.db3", "select version from organization;"));
    EXPECT_EQ("1", migtest::dataFormat(broken + "/1001.db3"));
    EXPECT_EQ("1", migtest::dataFormat(m_home.dataRoot() + "/1000.db3"));
}

TEST_F(CStrategy1Test, skipsAccountsWithoutUserDatabaseOrAlreadyCurrentAndKeepsTheFirstBackup)
{
    const std::string bare = m_home.dataRoot() + "/13700000000";
    ::mkdir(bare.c_str(), 0700);
    const std::string current = m_home.makeAccount("13800000000", 6);
    const std::string again = m_home.makeAccount("13900000000", 1);
    // The marker table would be lost if the run copied 1001.db3 over this existing backup.
    execSql(again + "/databasebackup/1001_0.db3", "CREATE TABLE marker (n INT);");
    // Version 0 makes the account due again although its backup is already there.
    execSql(again + "/1001.db3", "UPDATE DataFormat SET version = 0;");

    run();

    // Without 1001.db3 the folder is passed over before anything, even a backup folder, is created
    // in it.
    EXPECT_EQ(Rows{}, ovtest::listFolder(bare));
    EXPECT_EQ("6", migtest::dataFormat(current + "/1001.db3"));
    EXPECT_EQ("1", migtest::dataFormat(again + "/1001.db3"));
    EXPECT_EQ("marker", queryOne(again + "/databasebackup/1001_0.db3",
                                 "select name from sqlite_master where name = 'marker';"));
}

} // namespace

} // namespace c_strategy1_test
