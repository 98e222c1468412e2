/*
 * Opens AppDB on files prepared in different states and checks what is left on disk and what its
 * methods then return. The first tests cover OpenAndUpgrade, which compares the file with a
 * template and, where tables or columns are missing, backs it up and rebuilds it with its rows.
 * The later ones start from a missing file, which the open fills from the template, and go through
 * accounts, passwords and variables. Raw SQL on the same path checks the stored rows apart from
 * AppDB's own reading, and is also used to plant old layouts and triggers that make writes fail.
 */
#include "core/db/AppDB.h"

#include "core/db/tests/StorageTestSupport.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace app_db_test {

namespace {

using namespace ovtest;
using namespace storagetest;
using Orvan::AccountInfo;

AccountInfo account(unsigned uid, const std::string& mobile, const std::string& password, int option,
                    int64_t t)
{
    AccountInfo info;
    info.uid = uid;
    info.mobile = mobile;
    info.password = password;
    info.option = option;
    info.last_time = t;
    return info;
}

// The order of the members matters: path is built from dir, and db is destroyed before the folder
// its file lies in. SetUp only names the templates, so a test can still put a file at path before
// it opens the database.
class AppDBTest : public StorageLogTest {
protected:
    void SetUp() override { db.SetTemplateDir(BuildTemplateDir()); }
    // Opens whatever the test has put at path and clears nothing.
    void openFresh() { ASSERT_TRUE(db.OpenAndUpgrade(path)); }
    std::vector<std::string> checkLog() const { return readLogLines(dir.file("dbCheckLog.txt")); }

    TempDir dir;
    std::string path = dir.file("1000.db3");
    AppDB db;
};

TEST_F(AppDBTest, emptyFileBecomesTheTemplate)
{
    writeFile(path, "");
    openFresh();
    EXPECT_EQ(RawRows(path, "select * from DataFormat;"), std::vector<std::string>{"6"});
    // RawRows joins the columns with a bar and writes NULL as <null>, so upgrade_url has a row but
    // no value yet.
    EXPECT_EQ(RawRows(path, "select name, value from variable;"),
              (std::vector<std::string>{"version|2.1.3", "upgrade_url|<null>"}));
    // The backup stays beside the database after a rebuild, while the _tpl file must be gone.
    EXPECT_TRUE(fileExists(dir.file("1000_backup.db3")));
    EXPECT_FALSE(fileExists(dir.file("1000_tpl.db3")));
    const auto lines = checkLog();
    EXPECT_TRUE(logHasLine(lines, {"AppDB::dbUpgradeCheckdb start\xA3\xBA "}));
    // The end line carries the result of the check: false where the file had to be rebuilt, true
    // where it could stay.
    EXPECT_TRUE(logHasLine(lines, {"AppDB::dbUpgradeCheckdb end\xA3\xBA ", " false "}));
    EXPECT_TRUE(logHasLine(lines, {"AppDB::dbUpgrade start\xA3\xBA "}));
    EXPECT_TRUE(logHasLine(lines, {"AppDB::dbUpgrade end\xA3\xBA "}));
    EXPECT_EQ(db.FileName(), path);
}

TEST_F(AppDBTest, olderLayoutKeepsItsRowsAndItsFormatAndLosesExtraTables)
{
    // This account table lacks the option column and oldstuff is not in the template, so the file
    // fails the check and is rebuilt. The format 5 has to survive although the template brings 6.
    ASSERT_TRUE(RawExec(
        path, "create table DataFormat(version INT); insert into DataFormat values(5);"
              "create table account(uid INT, mobile VARCHAR(24), password VARCHAR(16), last_time INT64);"
              "insert into account values(7, '13800000000', '', 99);"
              "create table reservedmsgs(uid INT, msg VARCHAR, [index] INT);"
              "insert into reservedmsgs values(7, 'hi', 3);"
              "create table variable(name VARCHAR(32), value VARCHAR);"
              "insert into variable values('proxy', '{}');"
              "create table oldstuff(x INT);"));
    openFresh();
    // The old table had no option to copy, so the column is NULL on disk, and GetAccountByMobile
    // gives it as 0 below.
    EXPECT_EQ(RawRows(path, "select uid, mobile, option, last_time from account;"),
              std::vector<std::string>{"7|13800000000|<null>|99"});
    EXPECT_EQ(RawRows(path, "select * from reservedmsgs;"), std::vector<std::string>{"7|hi|3"});
    // The older format stays for the migration program.
    EXPECT_EQ(RawRows(path, "select version from DataFormat;"), (std::vector<std::string>{"5"}));
    EXPECT_TRUE(RawRows(path, "select name from sqlite_master where name='oldstuff';").empty());
    AccountInfo info;
    ASSERT_TRUE(db.GetAccountByMobile("13800000000", info));
    EXPECT_EQ(info.option, 0);
    // A count of 0 shows that the dropped table still exists in the backup, as a missing table
    // could not be counted.
    EXPECT_EQ(RawRows(dir.file("1000_backup.db3"), "select count(*) from oldstuff;"),
              std::vector<std::string>{"0"});
}

// The check asks only that what the template has is present. A column beyond it causes no rebuild,
// so there is no backup and the column stays.
TEST_F(AppDBTest, extraColumnPassesTheCheck)
{
    ASSERT_TRUE(RawExec(path,
                        "create table DataFormat(version INT);"
                        "create table account(uid INT, mobile VARCHAR(24), password VARCHAR(16), option INT,"
                        " last_time INT64, extra INT);"
                        "create table reservedmsgs(uid INT, msg VARCHAR, [index] INT);"
                        "create table variable(name VARCHAR(32), value VARCHAR);"));
    openFresh();
    EXPECT_FALSE(fileExists(dir.file("1000_backup.db3")));
    EXPECT_EQ(RawRows(path, "select count(*) from pragma_table_info('account') where name='extra';"),
              std::vector<std::string>{"1"});
    EXPECT_TRUE(logHasLine(checkLog(), {"AppDB::dbUpgradeCheckdb end\xA3\xBA ", " true "}));
}

TEST_F(AppDBTest, withoutTemplateTheFileStaysAsItIs)
{
    TempDir noTemplates;
    // Replaces the folder set in SetUp with an empty one. With nothing to compare against, the
    // check reports true and the file keeps its single table.
    db.SetTemplateDir(noTemplates.path());
    ASSERT_TRUE(RawExec(path, "create table something(x INT);"));
    openFresh();
    EXPECT_EQ(RawRows(path, "select name from sqlite_master;"), std::vector<std::string>{"something"});
    EXPECT_TRUE(logHasLine(checkLog(), {"AppDB::dbUpgradeCheckdb end\xA3\xBA ", " true "}));
    EXPECT_FALSE(fileExists(dir.file("1000_tpl.db3")));
}

// A single quote would end an SQL string literal early if the path were put into a statement as it
// is. The file lacks most of the template's tables, so its row has to pass through the rebuild to
// be found here.
TEST_F(AppDBTest, folderWithQuoteStillCopiesRows)
{
    const std::string folder = dir.file("o'brien");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string quoted = folder + "/1000.db3";
    ASSERT_TRUE(RawExec(quoted, "create table account(uid INT, mobile VARCHAR(24));"
                                "insert into account values(3, '139');"));
    ASSERT_TRUE(db.OpenAndUpgrade(quoted));
    EXPECT_EQ(RawRows(quoted, "select uid, mobile from account;"), std::vector<std::string>{"3|139"});
}

TEST_F(AppDBTest, failedBackupCopyLeavesFileUntouched)
{
    ASSERT_TRUE(RawExec(path, "create table account(uid INT, mobile VARCHAR(24));"
                              "insert into account values(3, '139');"));
    // A folder under the backup's name keeps the copy from being written, and the file inside it
    // keeps the folder from being removed as an empty one. Without a backup no rebuild may begin,
    // yet the open still succeeds on the old layout.
    const std::string blocker = dir.file("1000_backup.db3");
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    writeFile(blocker + "/x", "x");
    ASSERT_TRUE(db.OpenAndUpgrade(path));
    EXPECT_EQ(RawRows(path, "select name from sqlite_master;"), std::vector<std::string>{"account"});
    EXPECT_EQ(RawRows(path, "select uid, mobile from account;"), std::vector<std::string>{"3|139"});
}

TEST_F(AppDBTest, randomBytesAreSetAsideAndOpenFails)
{
    // These bytes do not begin with the SQLite header, so this is no database. Unlike the empty
    // file, which is filled from the template, it makes the open fail and must no longer be at
    // path.
    writeFile(path, std::string(3000, '\x5a'));
    EXPECT_FALSE(db.OpenAndUpgrade(path));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(fileExists(path));
}

TEST_F(AppDBTest, saveReplacesRowOfMobileAndListsLatestFirst)
{
    openFresh();
    EXPECT_TRUE(db.GetAccounts().empty());
    EXPECT_TRUE(db.SaveAccount(account(1, "139", "", 0, 100)));
    // The mobile is the key of a save, not the uid: this row replaces that of uid 1, while the
    // next save, with the same uid and another mobile, adds a second row. The times 300 and 200
    // then put "139" first.
    EXPECT_TRUE(db.SaveAccount(account(2, "139", "", 2, 300)));
    EXPECT_TRUE(db.SaveAccount(account(2, "137", "", 0, 200)));
    const auto accounts = db.GetAccounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].uid, 2u);
    EXPECT_EQ(accounts[0].mobile, "139");
    EXPECT_EQ(accounts[0].option, 2);
    EXPECT_EQ(accounts[1].mobile, "137");
    // The option is set by uid, so both rows of user 2 change, and a uid without rows gives false.
    EXPECT_TRUE(db.SetAccountOption(2, 3));
    EXPECT_EQ(RawRows(path, "select option from account;"), (std::vector<std::string>{"3", "3"}));
    EXPECT_FALSE(db.SetAccountOption(99, 1));
}

TEST_F(AppDBTest, missingAccountLeavesRecordAlone)
{
    openFresh();
    // Filled beforehand to show that a lookup that finds nothing writes nothing into the caller's
    // record.
    AccountInfo info = account(5, "x", "y", 1, 2);
    EXPECT_FALSE(db.GetAccountByMobile("000", info));
    EXPECT_EQ(info.uid, 5u);
    EXPECT_EQ(info.password, "y");
}

TEST_F(AppDBTest, highUserIdRoundTrips)
{
    openFresh();
    // The id is above 2147483647, the highest signed 32-bit value, and would come back as
    // -294967296 if narrowed on the way. Setting the option checks that it also matches as a
    // search value.
    ASSERT_TRUE(db.SaveAccount(account(4000000000u, "139", "", 0, 1)));
    AccountInfo info;
    ASSERT_TRUE(db.GetAccountByMobile("139", info));
    EXPECT_EQ(info.uid, 4000000000u);
    EXPECT_TRUE(db.SetAccountOption(4000000000u, 1));
}

TEST_F(AppDBTest, rememberedPasswordIsSealedOnDisk)
{
    openFresh();
    ASSERT_TRUE(db.SaveAccount(account(1, "139", "hunter22", 1, 1)));
    const auto stored = RawRows(path, "select password from account;");
    ASSERT_EQ(stored.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(stored[0].rfind("gcm1:", 0), 0u);
    // Searches the raw bytes of the whole file, not just the column, for the plain password.
    EXPECT_EQ(readFile(path).find("hunter22"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("orvan.key").c_str(), &info), 0);
    // The mask leaves the permission bits: only the owner may read or write the key file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    AccountInfo read;
    ASSERT_TRUE(db.GetAccountByMobile("139", read));
    EXPECT_EQ(read.password, "hunter22");
}

// Both rows have uid 1, so clearing by uid would empty the second password too.
TEST_F(AppDBTest, clearingPasswordAddressesTheMobile)
{
    openFresh();
    ASSERT_TRUE(db.SaveAccount(account(1, "139", "a", 1, 1)));
    ASSERT_TRUE(db.SaveAccount(account(1, "137", "b", 1, 2)));
    db.SetAccountPassword("139");
    AccountInfo info;
    ASSERT_TRUE(db.GetAccountByMobile("139", info));
    EXPECT_EQ(info.password, "");
    ASSERT_TRUE(db.GetAccountByMobile("137", info));
    EXPECT_EQ(info.password, "b");
}

TEST_F(AppDBTest, aReplacedPasswordIsSealedForItsMobileOnly)
{
    openFresh();
    ASSERT_TRUE(db.SaveAccount(account(1, "139", "a", 3, 1)));
    ASSERT_TRUE(db.SaveAccount(account(2, "137", "b", 3, 2)));
    ASSERT_TRUE(db.ReplaceAccountPassword("139", "renewed9"));
    // A number without a row gives false and must not create one. For "139" only the password
    // changes, and the option stays 3.
    EXPECT_FALSE(db.ReplaceAccountPassword("136", "renewed9")) << "no row for the number";
    EXPECT_EQ(readFile(path).find("renewed9"), std::string::npos);
    AccountInfo info;
    ASSERT_TRUE(db.GetAccountByMobile("139", info));
    EXPECT_EQ(info.password, "renewed9");
    EXPECT_EQ(info.option, 3);
    ASSERT_TRUE(db.GetAccountByMobile("137", info));
    EXPECT_EQ(info.password, "b");
}

TEST_F(AppDBTest, failedInsertKeepsTheOldRow)
{
    openFresh();
    ASSERT_TRUE(db.SaveAccount(account(1, "139", "", 0, 1)));
    // The trigger fails the insert of the new row. raise(abort) undoes only the statement it
    // stops, so a removal of the old row before it has to be undone by SaveAccount itself.
    ASSERT_TRUE(RawExec(
        path, "create trigger refuse before insert on account begin select raise(abort, 'no'); end;"));
    EXPECT_FALSE(db.SaveAccount(account(2, "139", "", 0, 2)));
    EXPECT_EQ(RawRows(path, "select uid from account;"), std::vector<std::string>{"1"});
}

TEST_F(AppDBTest, variablesInsertUpdateAndVersion)
{
    openFresh();
    std::string value = "untouched";
    EXPECT_FALSE(db.GetVariable("proxy", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(db.SetVariable("proxy", "{\"type\":1}"));
    EXPECT_TRUE(db.SetVariable("proxy", "{\"type\":2}"));
    EXPECT_EQ(RawRows(path, "select count(*) from variable where name='proxy';"),
              std::vector<std::string>{"1"});
    ASSERT_TRUE(db.GetVariable("proxy", value));
    EXPECT_EQ(value, "{\"type\":2}");
    // Ordered by name, upgrade_url comes before version, so the address is the first value below.
    EXPECT_TRUE(db.SetAppVersion("3.0.1", "http://x/y"));
    EXPECT_EQ(
        RawRows(path, "select value from variable where name in ('version','upgrade_url') order by name;"),
        (std::vector<std::string>{"http://x/y", "3.0.1"}));
    ASSERT_TRUE(db.GetVariable("upgrade_url", value));
    EXPECT_EQ(value, "http://x/y");
}

// The file's own version row is copied in beside the one from the template, as names are not
// unique in this table. SetVariable updates by name and so reaches both.
TEST_F(AppDBTest, upgradedVariablesWithOneNameAreAllUpdated)
{
    ASSERT_TRUE(RawExec(path, "create table variable(name VARCHAR(32), value VARCHAR);"
                              "insert into variable values('version', '1.0');"));
    openFresh();
    EXPECT_EQ(RawRows(path, "select value from variable where name='version' order by value;"),
              (std::vector<std::string>{"1.0", "2.1.3"}));
    EXPECT_TRUE(db.SetVariable("version", "9"));
    EXPECT_EQ(RawRows(path, "select value from variable where name='version';"),
              (std::vector<std::string>{"9", "9"}));
}

TEST_F(AppDBTest, updateUrlIsStoredOnlyAfterTheVersion)
{
    openFresh();
    // One trigger stops an update and the other an insert, so the version cannot be stored either
    // way. The address must then stay NULL, the first of the two values below.
    ASSERT_TRUE(RawExec(path, "create trigger refuse before update on variable when new.name='version'"
                              " begin select raise(abort, 'no'); end;"
                              "create trigger refuseNew before insert on variable when new.name='version'"
                              " begin select raise(abort, 'no'); end;"));
    EXPECT_FALSE(db.SetAppVersion("3.0.1", "http://x/y"));
    EXPECT_EQ(
        RawRows(path, "select value from variable where name in ('version','upgrade_url') order by name;"),
        (std::vector<std::string>{"<null>", "2.1.3"}));
}

// The database is never opened here. The calls have to report failure or an empty list, and the
// last one, which gives no result, just has to return.
TEST_F(AppDBTest, closedDatabaseGivesEmptyResults)
{
    AccountInfo info;
    std::string value;
    EXPECT_FALSE(db.GetAccountByMobile("1", info));
    EXPECT_TRUE(db.GetAccounts().empty());
    EXPECT_FALSE(db.SaveAccount(account(1, "1", "", 0, 0)));
    EXPECT_FALSE(db.SetAccountOption(1, 1));
    EXPECT_FALSE(db.SetVariable("a", "b"));
    EXPECT_FALSE(db.GetVariable("a", value));
    EXPECT_FALSE(db.SetAppVersion("1", "2"));
    db.SetAccountPassword("1");
}

} // namespace

} // namespace app_db_test
