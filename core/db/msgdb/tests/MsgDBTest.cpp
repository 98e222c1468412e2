/*
 * Drives MsgDB against real SQLite files and checks what it leaves on disk. Most of the tests
 * centre on opening: a fresh file takes the template's layout, an older one is rebuilt from the
 * template or left as it was, and a damaged one goes aside while the last good copy takes its
 * place. Others cover backups, threads and a closed store. Many expectations read the file with
 * their own SQL through RawRows, so a wrong answer from the store cannot hide a wrong file. Tests
 * that damage the file of db or drop its indexes close the store first and open it again
 * afterwards.
 */
#include "MsgDBFixture.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperTime.h"
#include "core/base/SQLite3BugReport.h"
#include "core/db/tests/StorageTestSupport.h"
#include "testing/LogReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

namespace msg_db_test {

namespace {

using storagetest::RawRows;

// Kept at namespace scope because recordReport is a plain function with no object to write to. A
// test clears it before the open it watches.
std::string g_report;

void recordReport(const char* text, int length)
{
    // Copies exactly length bytes, so the text needs no terminating zero and outlives the caller's
    // buffer.
    g_report.assign(text, static_cast<size_t>(length));
}

// Turns a result set into one string, so that a single comparison covers values, count and order.
// The comma depends on the text so far, not on the row's position: "a","b" gives "a,b", but an
// empty first row leaves no trace, and no rows at all look the same as one empty row.
std::string joined(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows)
        text += (text.empty() ? "" : ",") + row;
    return text;
}

class MsgDBTest : public MsgDBFixture {
protected:
    // A file of an older layout in the template's data format: msg without
    // "version", a room table without "sync_time", and a table the template
    // does not have.
    void makeOlderFile(const std::string& file)
    {
        // The format row says 6 like the template's, so it is the layout alone that makes this
        // file old. The folder must exist beforehand, because SQLite creates the file but not its
        // directories.
        sqlExecOn(
            file,
            "create table DataFormat(version INT);"
            "insert into DataFormat values(6);"
            "create table msg(id VARCHAR(32), time INT64, room_id VARCHAR(32), from_uid INT, to_uid INT,"
            " type INT, text VARCHAR, read INT, at_list VARCHAR, url VARCHAR);"
            "insert into msg values('m1',100,'7@im',7,0,1,'hello',1,'','');"
            "create table room(id VARCHAR(32) PRIMARY KEY, name VARCHAR, type INT, active INT);"
            "insert into room values('7@im','Bob',1,1);"
            "create table legacy(x INT);");
    }
    // The sort is by byte value, which puts the capital of "DataFormat" ahead of the lower-case
    // names in the expected lists.
    std::string tableNames(const std::string& file)
    {
        return joined(RawRows(file, "select name from sqlite_master where type='table' order by name"));
    }
    // Reads the log beside the fixture's own file. Tests that open a file in another folder read
    // the dbCheckLog.txt of that folder instead.
    std::vector<std::string> checkLog() { return ovtest::readLogLines(dir.file("dbCheckLog.txt")); }
};

TEST_F(MsgDBTest, templateHasTheLayoutPageSizeAndFormatRow)
{
    const std::string tpl = templateDir() + "/1002.db3";
    EXPECT_EQ(tableNames(tpl), "DataFormat,file,msg,orgcard,room,room_user,roomstat,usercard");
    // The name filter leaves out the indexes SQLite makes by itself for primary keys and unique
    // columns, whose names start with "sqlite_autoindex".
    EXPECT_EQ(
        joined(RawRows(
            tpl, "select name from sqlite_master where type='index' and name like 'idx%' order by name")),
        "idx_id,idx_own,idx_r_t,idx_r_tp,idx_r_u,idx_roomstat,idx_sending,idx_t");
    EXPECT_EQ(joined(RawRows(tpl, "pragma page_size")), "1024");
    EXPECT_EQ(joined(RawRows(tpl, "pragma encoding")), "UTF-8");
    EXPECT_EQ(joined(RawRows(tpl, "select version from DataFormat")), "6");
    // sqlite_master keeps the text of the statement, so brackets and spacing must match as well as
    // the columns and their direction.
    EXPECT_EQ(joined(RawRows(tpl, "select sql from sqlite_master where name='idx_r_t'")),
              "CREATE INDEX [idx_r_t] ON [msg] ([room_id] ASC, [time] DESC)");
}

// One table with its expected columns. In "id:INT:0:" the column may be null and has no default;
// in "text:VARCHAR:1:\"\"" it is not null and its default is written as two double quotes.
struct TableCase {
    const char* table;
    const char* columns; // name:type:notnull:default, in column order
};

class MsgDBTemplateTest : public MsgDBTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(MsgDBTemplateTest, freshFileHasTheTemplatesColumns)
{
    // ifnull is needed because joining a null with || makes the whole text null, which would lose
    // each column without a default. The quotes around notnull keep SQL from reading it as an
    // operator.
    const std::vector<std::string> rows =
        RawRows(path, std::string("select name||':'||type||':'||\"notnull\"||':'||ifnull(dflt_value,'') from "
                                  "pragma_table_info('") +
                          GetParam().table + "')");
    EXPECT_EQ(joined(rows), GetParam().columns);
}

// The table name becomes the end of the test name, so it must be unique among the cases and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tables, MsgDBTemplateTest,
    ::testing::Values(
        TableCase{"DataFormat", "version:INT:1:6"},
        TableCase{"file",
                  "id:INT:0:,offline:INT:1:0,file_name:TEXT:1:\"\",file_md5:TEXT:1:\"\",trans_id:TEXT:1:\"\","
                  "server_expires:INT:1:0,url:TEXT:1:\"\",file_path:TEXT:1:\"\",file_size:INT:1:0,"
                  "finished:INT:1:0,error_type:INT:1:0"},
        TableCase{"msg",
                  "id:VARCHAR(32):0:,time:INT64:1:0,room_id:VARCHAR(32):0:,from_uid:INT:1:0,to_uid:INT:1:0,"
                  "type:INT:1:0,text:VARCHAR:1:\"\",read:INT:1:0,at_list:VARCHAR:1:\"\",url:VARCHAR:1:\"\","
                  "version:INT:1:249"},
        TableCase{"orgcard", "id:INT:0:,uid:INT:0:,name:VARCHAR:1:\"\",mobile:VARCHAR(16):1:\"\",sex:INT:1:0,"
                             "signature:VARCHAR:1:\"\",photourl:VARCHAR:1:\"\",telephone:VARCHAR(16):1:\"\","
                             "position:VARCHAR:1:\"\",email:VARCHAR:1:\"\",member_state:INT:1:0,"
                             "org_name:VARCHAR:1:\"\",org_info:VARCHAR:1:\"\",custom_data:VARCHAR:1:\"\""},
        TableCase{"room", "id:VARCHAR(32):0:,name:VARCHAR:1:\"\",type:INT:1:0,active:INT:1:0,topmost:INT:1:0,"
                          "subject:VARCHAR:1:\"\",description:VARCHAR:1:\"\",mode:VARCHAR:1:\"\","
                          "level:VARCHAR:1:\"\",create_time:INT64:1:0,alert:INT:1:0,sync_time:INT64:1:0"},
        TableCase{"room_user", "room_id:VARCHAR:0:,uid:INT:0:,is_admin:INT:1:0,latest_read:INT64:1:0,"
                               "latest_read_others:INT64:1:0"},
        TableCase{"roomstat", "id:VARCHAR:0:,last_time:INT64:1:0,recv_last_time:INT64:1:0,"
                              "recv_last_id:VARCHAR:1:\"\",last_recved_read:INT64:1:0,unread_count:INT:1:0"},
        TableCase{"usercard", "id:INT:0:,uid:INT:0:,name:VARCHAR(128):1:\"\",mobile:VARCHAR(24):1:\"\","
                              "sex:INT:1:0,signature:VARCHAR:1:\"\",photourl:VARCHAR:1:\"\""}),
    [](const auto& info) { return std::string(info.param.table); });

TEST_F(MsgDBTest, freshFileIsTheTemplateWithOneFormatRow)
{
    EXPECT_EQ(tableNames(path), "DataFormat,file,msg,orgcard,room,room_user,roomstat,usercard");
    // A single row tells a fresh file from an upgraded one, which ends up with "6,6".
    EXPECT_EQ(joined(RawRows(path, "select version from DataFormat")), "6");
    EXPECT_EQ(joined(RawRows(path, "pragma page_size")), "1024");
    // Masks out the one bit of interest: the group must not be able to read the messages, whatever
    // the other bits are.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);
}

TEST_F(MsgDBTest, olderFileIsUpgradedWithItsRows)
{
    // A second store with its own file, so the one the fixture opened stays out of the test.
    MsgDB older;
    older.SetTemplateDir(templateDir());
    const std::string file = dir.file("old/1002.db3");
    std::filesystem::create_directories(dir.file("old"));
    makeOlderFile(file);
    ASSERT_TRUE(older.Open(file));
    EXPECT_EQ(tableNames(file), "DataFormat,file,msg,orgcard,room,room_user,roomstat,usercard");
    // One row is the template's own and the other was carried over from the old file, since rows
    // are added to a copy that already has its format row.
    EXPECT_EQ(joined(RawRows(file, "select version from DataFormat")), "6,6");
    // The old msg table has no "version", so the carried row takes the template's default of 249.
    // In the same way alert and sync_time of the room become 0.
    EXPECT_EQ(joined(RawRows(file, "select id||'|'||text||'|'||version from msg")), "m1|hello|249");
    EXPECT_EQ(joined(RawRows(file, "select name||'|'||alert||'|'||sync_time from room")), "Bob|0|0");
    // The backup stays after a successful upgrade, while no working copy of the template may be
    // left behind.
    EXPECT_TRUE(OHelper::IsFileExist(dir.file("old/1002_backup.db3")));
    EXPECT_FALSE(OHelper::IsFileExist(dir.file("old/1002_tpl.db3")));
    Orvan::RoomMsg msg;
    ASSERT_TRUE(older.GetMsg("m1", msg));
    EXPECT_EQ(msg.text, "hello");
    // The row holds 249 through the column default, and the store answers false for it.
    EXPECT_FALSE(older.GetMsgVersion("m1"));
    // The old file had no roomstat table, so this answer has to be worked out from the carried
    // message, which came from uid 7 at time 100.
    EXPECT_EQ(older.GetRoomRecvLastMsg("7@im"), std::make_pair(std::string("m1"), int64_t(100)));
    const auto log = ovtest::readLogLines(dir.file("old/dbCheckLog.txt"));
    EXPECT_TRUE(ovtest::logHasLine(log, {"MsgDB::dbUpgradeCheckdb start\xEF\xBC\x9A"}));
    // "false" is the result of the layout check and is what leads to the upgrade. A file that
    // passes logs "true" on the same line.
    EXPECT_TRUE(ovtest::logHasLine(log, {"MsgDB::dbUpgradeCheckdb end\xEF\xBC\x9A", "false"}));
    EXPECT_TRUE(ovtest::logHasLine(log, {"MsgDB::dbUpgrade start\xEF\xBC\x9A"}));
    EXPECT_TRUE(ovtest::logHasLine(log, {"insert into", "msg", "select", "db_src."}));
    EXPECT_TRUE(ovtest::logHasLine(log, {"MsgDB::dbUpgrade end\xEF\xBC\x9A"}));
}

// The template is read where it is installed, read-only: the check makes no
// copy beside the file (a folder of the copy's name is in the way here) and
// never writes the template.
TEST_F(MsgDBTest, templateIsReadInPlaceWithoutACopyOrAWrite)
{
    const std::string file = dir.file("inplace/1002.db3");
    // This also creates the parent folder "inplace", which makeOlderFile needs.
    std::filesystem::create_directories(dir.file("inplace/1002_tpl.db3"));
    makeOlderFile(file);
    const std::string tpl = templateDir() + "/1002.db3";
    // The template's bytes are taken before the open and compared afterwards, so a change of any
    // size would show.
    const std::string before = ovtest::readFile(tpl);
    MsgDB older;
    older.SetTemplateDir(templateDir());
    ASSERT_TRUE(older.Open(file));
    EXPECT_EQ(tableNames(file), "DataFormat,file,msg,orgcard,room,room_user,roomstat,usercard");
    EXPECT_EQ(joined(RawRows(file, "select id||'|'||text from msg")), "m1|hello");
    EXPECT_EQ(ovtest::readFile(tpl), before);
    // A "-wal" file here would mean that the template had been opened in write-ahead mode, which
    // needs write access to its folder.
    EXPECT_FALSE(OHelper::IsFileExist(tpl + "-wal"));
}

// An open with nothing to make or fail writes nothing: another connection's
// write transaction does not hold it up, and the rows still come back.
TEST_F(MsgDBTest, openWithNothingToDoNeedsNoWriteLock)
{
    saveRoom("1@im", 1);
    // Received from uid 5 with read state 0, so it counts as one unread message after the reopen.
    addMsg("theirs", "1@im", 10, 5, 1, "", 0);
    db.CloseDB();
    // Counts log lines that mention "locked". The log may hold such lines from earlier, so the
    // test compares the count before and after the open instead of expecting zero.
    const auto lockedLines = [] {
        const auto lines = logLines("core-sqlite");
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("locked") != std::string::npos; });
    };
    const auto lockedBefore = lockedLines();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write. Write-ahead
    // mode still lets others read, so an open that just reads gets through, while one that writes
    // would meet a locked database.
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(db.Open(path));
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_EQ(lockedLines(), lockedBefore);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("1@im"), 1);
}

// One of an older data format waits for the migration program with every
// table and row: a rebuild from the template would drop what it carries over.
TEST_F(MsgDBTest, olderDataFormatIsKeptForTheMigration)
{
    MsgDB older;
    older.SetTemplateDir(templateDir());
    const std::string file = dir.file("format/1002.db3");
    std::filesystem::create_directories(dir.file("format"));
    makeOlderFile(file);
    // Format 1 against the template's 6 is the one difference from the file that does get upgraded
    // in the tests above.
    ASSERT_TRUE(storagetest::RawExec(file, "update DataFormat set version = 1;"));
    ASSERT_TRUE(older.Open(file));
    // The open still adds roomstat, which the old file lacked. That "legacy" is there and "file"
    // is not shows that no rebuild took place.
    EXPECT_EQ(tableNames(file), "DataFormat,legacy,msg,room,roomstat");
    EXPECT_EQ(joined(RawRows(file, "select version from DataFormat")), "1");
    EXPECT_EQ(joined(RawRows(file, "select id||'|'||text from msg")), "m1|hello");
    EXPECT_FALSE(OHelper::IsFileExist(dir.file("format/1002_backup.db3")));
}

// An older file in write-ahead mode whose last row is only in its "-wal":
// another connection keeps the close from writing it back. With that
// connection idle the upgrade writes it back and keeps the row; while it reads,
// the write-back cannot complete and the upgrade waits for a later open.
class UpgradeOfUnwrittenRowsTest : public MsgDBTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UpgradeOfUnwrittenRowsTest, keepsThemOrLeavesTheFileAsItWas)
{
    const bool otherReads = GetParam();
    const std::string file = dir.file("wal/1002.db3");
    std::filesystem::create_directories(dir.file("wal"));
    makeOlderFile(file);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=WAL;"
                           "insert into msg values('m2',200,'7@im',7,0,1,'late',1,'','');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    if (otherReads) {
        // BEGIN alone takes no lock. The select starts the read and pins the state of the file,
        // which keeps the write-back from completing.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN; select count(*) from msg;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    MsgDB older;
    older.SetTemplateDir(templateDir());
    EXPECT_TRUE(older.Open(file));
    // With no transaction open this fails, and the result is ignored on purpose so that one line
    // serves both cases.
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Both rows must survive either way; what differs is whether the file has the new layout yet.
    EXPECT_EQ(joined(RawRows(file, "select id||'|'||text from msg order by id")), "m1|hello,m2|late");
    EXPECT_EQ(joined(RawRows(file, "select version from DataFormat")), otherReads ? "6" : "6,6");
    EXPECT_EQ(tableNames(file), otherReads ? "DataFormat,legacy,msg,room,roomstat"
                                           : "DataFormat,file,msg,orgcard,room,room_user,roomstat,usercard");
    if (!otherReads) {
        // The backup must hold m2 too, not just the row that was in the main file when the test
        // began.
        EXPECT_EQ(joined(RawRows(dir.file("wal/1002_backup.db3"), "select id from msg order by id")),
                  "m1,m2");
    }
}

INSTANTIATE_TEST_SUITE_P(MsgDBTest, UpgradeOfUnwrittenRowsTest, ::testing::Bool());

TEST_F(MsgDBTest, upgradeWithoutABackupCopyLeavesTheFileAsItWas)
{
    const std::string file = dir.file("keep/1002.db3");
    // A folder with the backup's name keeps the copy from being written. Without a backup the
    // upgrade must not start, yet the open still succeeds on the old layout.
    std::filesystem::create_directories(dir.file("keep/1002_backup.db3"));
    makeOlderFile(file);
    MsgDB older;
    older.SetTemplateDir(templateDir());
    ASSERT_TRUE(older.Open(file));
    EXPECT_EQ(tableNames(file), "DataFormat,legacy,msg,room,roomstat");
    EXPECT_EQ(joined(RawRows(file, "select version from DataFormat")), "6");
}

TEST_F(MsgDBTest, templateCopyFailingMidwayLeavesTheFileAsItWas)
{
    const std::string file = dir.file("fail/1002.db3");
    const std::string backup = dir.file("fail/1002_backup.db3");
    std::filesystem::create_directories(dir.file("fail/templates"));
    makeOlderFile(file);
    // In write-ahead mode, as every open of the store leaves it.
    ASSERT_TRUE(storagetest::RawExec(file, "PRAGMA journal_mode=WAL;"));
    // A template whose first read fails, as a failing disk would.
    std::filesystem::create_symlink("/proc/self/mem", dir.file("fail/templates/1002.db3"));
    // Read after the switch to write-ahead mode, because that switch itself changes bytes in the
    // file's header.
    const std::string before = ovtest::readFile(file);
    // A second name for the file tells whether it was deleted and restored.
    std::filesystem::create_hard_link(file, dir.file("fail/same.db3"));
    ASSERT_FALSE(OHelper::IsFileExist(backup));
    MsgDB older;
    older.SetTemplateDir(dir.file("fail/templates"));
    // The check cannot copy such a template and passes, so the upgrade is run directly.
    bool opened = false;
    // opened starts as false, so the expectation below shows that dbUpgrade set it, even though
    // the upgrade itself did not go through.
    older.dbUpgrade(file, opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(ovtest::readFile(file), before);
    // Compares the identity of the two names, not their content. Had the file been deleted and
    // written anew, the hard link would still point to the old one and the two would differ.
    EXPECT_TRUE(std::filesystem::equivalent(file, dir.file("fail/same.db3")));
    EXPECT_FALSE(OHelper::IsFileExist(file + ".part"));
    // There is no roomstat here, unlike in the tests that go through Open, because dbUpgrade runs
    // alone.
    EXPECT_EQ(tableNames(file), "DataFormat,legacy,msg,room");
    EXPECT_EQ(joined(RawRows(file, "select id||'|'||text from msg")), "m1|hello");
    EXPECT_EQ(ovtest::readFile(backup), before);
    const auto log = ovtest::readLogLines(dir.file("fail/dbCheckLog.txt"));
    EXPECT_TRUE(ovtest::logHasLine(log, {"MsgDB::dbUpgrade start\xEF\xBC\x9A"}));
    EXPECT_TRUE(ovtest::logHasLine(log, {"MsgDB::dbUpgrade end\xEF\xBC\x9A"}));
    // The failure comes before the step that carries rows over, so no insert may be logged.
    EXPECT_FALSE(ovtest::logHasLine(log, {"insert into"}));
}

TEST_F(MsgDBTest, extraColumnPassesTheCheckWithoutUpgrade)
{
    db.CloseDB();
    sqlExec("alter table msg add column extra INT;");
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(joined(RawRows(path, "select version from DataFormat")), "6");
    // The template's msg table has 11 columns, and the added one makes 12. A rebuild would have
    // dropped it and left a second format row.
    EXPECT_EQ(joined(RawRows(path, "select count(*) from pragma_table_info('msg')")), "12");
    EXPECT_TRUE(ovtest::logHasLine(checkLog(), {"MsgDB::dbUpgradeCheckdb end\xEF\xBC\x9A", "true"}));
}

TEST_F(MsgDBTest, withoutTemplateAnEmptyFileGetsOnlyRoomStatWithoutConstraints)
{
    MsgDB bare;
    bare.SetTemplateDir(dir.file("no-templates"));
    const std::string file = dir.file("bare.db3");
    ASSERT_TRUE(bare.Open(file));
    EXPECT_EQ(tableNames(file), "roomstat");
    // The template's roomstat has five not-null columns, while the table made without a template
    // has none. The sum over a missing table would be null rather than 0, so this also proves that
    // columns exist.
    EXPECT_EQ(joined(RawRows(file, "select sum(\"notnull\") from pragma_table_info('roomstat')")), "0");
}

TEST_F(MsgDBTest, damagedFileIsSetAsideAndTheLastGoodCopyRestored)
{
    addMsg("good", "1@im", 10, 2);
    db.CloseDB();
    // Copied after the close, when the pages from the "-wal" file have been written back and the
    // file is complete by itself.
    ASSERT_TRUE(OHelper::FileCopy(path, path + ".latestbackup"));
    // These bytes lack the SQLite header, which gives error 26, "file is not a database". The same
    // number appears in the report and in the name of the file set aside.
    ovtest::writeFile(path, std::string(4096, 'x'));
    SetSQLite3BugReportHandler(&recordReport);
    g_report.clear();
    // The open that finds the damage returns false even though it puts the copy in place. It takes
    // the second open below to get a working store.
    EXPECT_FALSE(db.Open(path));
    SetSQLite3BugReportHandler(nullptr);
    EXPECT_NE(g_report.find("code=26"), std::string::npos);
    bool setAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // The part of the name between the prefix and ".code-26.err" depends on the clock, so the
        // file is searched for by its two fixed parts.
        if (name.rfind("1002.db3.", 0) == 0 && name.find(".code-26.err") != std::string::npos)
            setAside = ovtest::readFile(entry.path().string()) == std::string(4096, 'x');
    }
    EXPECT_TRUE(setAside);
    ASSERT_TRUE(db.Open(path));
    EXPECT_TRUE(db.IsMsgExist("good"));
}

TEST_F(MsgDBTest, damagedFileGoesAsideWithItsUnwrittenPagesAndTheCopyOpensWithoutThem)
{
    addMsg("good", "1@im", 10, 2);
    // The copy is taken between the two messages, so "good" is in it and "late" is not.
    db.BackupDBLocked();
    // A run that ended before its last pages were written back into the file.
    addMsg("late", "1@im", 20, 2);
    // Saved while the store is open, because closing the last connection writes the pages back and
    // removes the "-wal" file.
    const std::string log = ovtest::readFile(path + "-wal");
    ASSERT_FALSE(log.empty());
    db.CloseDB();
    ovtest::writeFile(path, std::string(4096, 'x'));
    ovtest::writeFile(path + "-wal", log);
    EXPECT_FALSE(db.Open(path));
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("1002.db3.", 0) == 0 && name.find(".code-26.err") != std::string::npos)
            aside.push_back(name);
    }
    // The plain name sorts before the same name with "-wal" added, so the database is at 0 and its
    // pages at 1.
    std::sort(aside.begin(), aside.end());
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(ovtest::readFile(dir.file(aside[1])), log);
    EXPECT_EQ(aside[1], aside[0] + "-wal");
    // Were it still there, SQLite would replay the old pages into the restored copy on the next
    // open, which could bring back "late" or corrupt the file.
    EXPECT_FALSE(OHelper::IsFileExist(path + "-wal"));
    ASSERT_TRUE(db.Open(path));
    EXPECT_TRUE(db.IsMsgExist("good"));
    EXPECT_FALSE(db.IsMsgExist("late"));
    EXPECT_EQ(sqlText("PRAGMA integrity_check;"), "ok");
}

// Gives the clock a fixed time in milliseconds. Whole seconds go into the name of a file set
// aside: 1700000000123 becomes ".1700000000.".
int64_t fixedWallMs()
{
    return 1700000000123;
}

TEST_F(MsgDBTest, unwrittenPagesThatCannotGoAsideAreDroppedAndTheCopyReopensInWriteAheadMode)
{
    addMsg("good", "1@im", 10, 2);
    db.BackupDBLocked();
    addMsg("late", "1@im", 20, 2);
    const std::string log = ovtest::readFile(path + "-wal");
    ASSERT_FALSE(log.empty());
    db.CloseDB();
    OHelper::ClockSource clock;
    clock.wallMs = &fixedWallMs;
    OHelper::SetClockSource(&clock);
    // The name the pages would go to is taken.
    std::filesystem::create_directories(path + ".1700000000.code-26.err-wal");
    ovtest::writeFile(path, std::string(4096, 'x'));
    ovtest::writeFile(path + "-wal", log);
    const bool opened = db.Open(path);
    // Taken off before the first check after the open, since clock is a local and a failed ASSERT
    // would leave the test at once.
    OHelper::SetClockSource(nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ovtest::readFile(path + ".1700000000.code-26.err"), std::string(4096, 'x'));
    // The copy put back is reopened as every open leaves the store.
    EXPECT_EQ(sqlText("PRAGMA journal_mode;"), "wal");
    ASSERT_TRUE(db.Open(path));
    EXPECT_TRUE(db.IsMsgExist("good"));
    EXPECT_FALSE(db.IsMsgExist("late"));
}

TEST_F(MsgDBTest, ownMessagesAnEarlierRunLeftSendingEndFailedAtOpen)
{
    // The last argument is the read state and the fourth the sender, with 0 for own messages. Of
    // the four rows, the open may change just the one at -2, which becomes -1.
    addMsg("sending", "1@im", 10, 0, 1, "", -2);
    addMsg("failed", "1@im", 20, 0, 1, "", -1);
    addMsg("sent", "1@im", 30, 0, 1, "", 0);
    addMsg("received", "1@im", 40, 1, 1, "", 0);
    db.CloseDB();
    ASSERT_TRUE(db.Open(path));
    // The inner select sorts by time, so the states come out in the order in which the messages
    // were added.
    EXPECT_EQ(sqlText("select group_concat(read) from (select read from msg order by time)"), "-1,-1,0,0");
}

TEST_F(MsgDBTest, fileWithoutTheIndexOfMessagesInSendingGetsItAtOpen)
{
    addMsg("sending", "1@im", 10, 0, 1, "", -2);
    db.CloseDB();
    sqlExec("drop index idx_sending;");
    ASSERT_TRUE(db.Open(path));
    // The index covers just the rows at -2, so finding interrupted messages stays cheap however
    // large the table is.
    EXPECT_EQ(sqlText("select sql from sqlite_master where name='idx_sending'"),
              "CREATE INDEX [idx_sending] ON [msg] ([from_uid]) WHERE [read]=-2");
    EXPECT_EQ(sqlText("select read from msg where id='sending'"), "-1");
}

TEST_F(MsgDBTest, fileWithoutTheIndexOfOwnMessagesGetsItAtOpenAndReadStatesUseIt)
{
    addMsg("own", "1@im", 10, 0, 1, "", 0);
    addMsg("theirs", "1@im", 20, 5, 1, "", 0);
    db.CloseDB();
    sqlExec("drop index idx_own;");
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(sqlText("select sql from sqlite_master where name='idx_own'"),
              "CREATE INDEX [idx_own] ON [msg] ([room_id], [time]) WHERE [from_uid]=0");
    // SQLite uses a partial index when the query itself implies the index's condition. Both
    // queries contain from_uid = 0, and dropping that term would lose the index.
    for (const char* query : {"select id from msg where msg.room_id = '1@im' and msg.from_uid = 0;",
                              "select max(time) from msg where room_id='1@im' and from_uid=0;"}) {
        const std::vector<std::string> plan = RawRows(path, std::string("explain query plan ") + query);
        // Must stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(plan.empty()) << query;
        EXPECT_NE(plan.back().find("idx_own"), std::string::npos) << query << ": " << plan.back();
    }
    // A second open finds it and leaves it as it is.
    db.CloseDB();
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(sqlText("select count(*) from sqlite_master where name='idx_own'"), "1");
}

TEST_F(MsgDBTest, fileWithoutTheIndexOfRoomStatisticsGetsItAtOpenAndStoringUsesIt)
{
    saveRoom("1@im", 1);
    db.CloseDB();
    sqlExec("drop index idx_roomstat;");
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(sqlText("select sql from sqlite_master where name='idx_roomstat'"),
              "CREATE INDEX [idx_roomstat] ON [roomstat] ([id])");
    const std::vector<std::string> plan =
        RawRows(path, "explain query plan update roomstat set last_time=1, recv_last_time=2, "
                      "recv_last_id='x', unread_count=3 where id='1@im'");
    // One row means a single step. Together with SEARCH on id, this rules out a scan of the whole
    // table for each stored message.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find("SEARCH roomstat USING INDEX idx_roomstat (id=?)"), std::string::npos) << plan[0];
    addMsg("m", "1@im", 10, 5, 1, "", 0);
    EXPECT_EQ(sqlInt("select unread_count from roomstat where id='1@im'"), 1);
}

TEST_F(MsgDBTest, addReportsWhetherTheMessageWasWritten)
{
    Orvan::RoomMsg msg = makeMsg("w", "1@im", 10, 0);
    EXPECT_TRUE(db.AddMsg(msg));
    // The trigger makes SQLite refuse the insert, which stands in for a write error without
    // filling a disk. The message must then be missing as well as reported as not written.
    sqlExec("create trigger refuse before insert on msg begin select raise(abort, 'disk full'); end;");
    Orvan::RoomMsg refused = makeMsg("r", "1@im", 15, 0);
    EXPECT_FALSE(db.AddMsg(refused));
    EXPECT_FALSE(db.IsMsgExist("r"));
    db.CloseDB();
    Orvan::RoomMsg later = makeMsg("x", "1@im", 20, 0);
    EXPECT_FALSE(db.AddMsg(later));
}

TEST_F(MsgDBTest, backupReplacesTheLastGoodCopyWhole)
{
    addMsg("a", "1@im", 10, 2);
    // Something that is not a database stands where the copy goes, so a backup that merged with it
    // or wrote over part of it would not be readable below.
    ovtest::writeFile(path + ".latestbackup", "old copy");
    db.BackupDBLocked();
    EXPECT_FALSE(OHelper::IsFileExist(path + ".latestbackup.part"));
    EXPECT_EQ(joined(RawRows(path + ".latestbackup", "select id from msg")), "a");
    EXPECT_TRUE(db.IsMsgExist("a"));
    // Adding another message shows that the store still works after the backup.
    addMsg("b", "1@im", 20, 2);
    EXPECT_TRUE(db.IsMsgExist("b"));
}

TEST_F(MsgDBTest, backupIsOneFileHoldingWhatIsNotYetWrittenBackIntoTheStore)
{
    addMsg("a", "1@im", 10, 2);
    // Makes sure of the test's premise: there is a "-wal" file, so copying the main file alone
    // could miss the message.
    ASSERT_TRUE(OHelper::IsFileExist(path + "-wal"));
    db.BackupDBLocked();
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // The prefix also catches "-wal", "-shm" and ".part" files, so the single expected name
        // rules all of them out.
        if (name.rfind("1002.db3.latestbackup", 0) == 0)
            beside.push_back(name);
    }
    EXPECT_EQ(beside, std::vector<std::string>{"1002.db3.latestbackup"});
    // Copied alone, as a restore copies it, it holds the message.
    ASSERT_TRUE(OHelper::FileCopy(path + ".latestbackup", dir.file("copy.db3")));
    // "delete" is SQLite's ordinary journal mode. A copy still in write-ahead mode would answer
    // "wal" and would need extra files beside it when opened.
    EXPECT_EQ(joined(RawRows(dir.file("copy.db3"), "PRAGMA journal_mode;")), "delete");
    EXPECT_EQ(joined(RawRows(dir.file("copy.db3"), "select id from msg")), "a");
}

TEST_F(MsgDBTest, copyThatStaysInWriteAheadModeIsDroppedWithoutSuspectingTheStore)
{
    addMsg("a", "1@im", 10, 2);
    db.BackupDBLocked();
    const std::string backup = path + ".latestbackup";
    const std::string before = ovtest::readFile(backup);
    addMsg("b", "1@im", 20, 2);
    // A folder where the copy's shared-memory file goes keeps the copy from
    // leaving write-ahead mode.
    std::filesystem::create_directories(backup + ".part-shm");
    // With an entry inside, the folder cannot be removed by a plain delete and stays in the way.
    ovtest::writeFile(backup + ".part-shm/entry", "x");
    db.BackupDBLocked();
    // The earlier copy, without "b", must stay byte for byte: an older good copy is worth more
    // than a doubtful new one.
    EXPECT_EQ(ovtest::readFile(backup), before);
    EXPECT_FALSE(OHelper::IsFileExist(backup + ".part"));
    EXPECT_TRUE(ovtest::logHasLine(
        logLines("core-sqlite"), {"[WARN]", "backup copy of " + path + " could not be made a single file"}));
    // An ".err" name would mean that the store itself had been set aside as damaged, although the
    // fault lay with the copy.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".err"), std::string::npos) << entry.path();
    ASSERT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.IsMsgExist("b"));
}

TEST_F(MsgDBTest, concurrentWritersAndReadersKeepEveryMessage)
{
    saveRoom("1@im", 1);
    saveRoom("2@im", 1);
    constexpr int kEach = 150;
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int w = 1; w <= 2; ++w) {
        // w is captured by value because the loop changes it while the threads run. Each writer
        // has its own room and ids such as "1@im-0", so no two messages collide.
        threads.emplace_back([this, w] {
            const std::string room = std::to_string(w) + "@im";
            for (int i = 0; i < kEach; ++i)
                addMsg(room + "-" + std::to_string(i), room, i + 1, static_cast<uint32_t>(w));
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([this, &writing] {
            // The readers run until the flag drops, so reads of several kinds overlap with the
            // writes for as long as those last.
            while (writing) {
                std::vector<Orvan::RoomMsg> page;
                db.GetMsgsOlderThanTime("1@im", 20, 0, page);
                EXPECT_LE(page.size(), 20u);
                db.GetSrchMsgPeriodCount("text", 0, 1000);
                db.GetRoomList();
            }
        });
    }
    threads[0].join();
    threads[1].join();
    // Set after both writers have finished and before the readers are joined; without it the two
    // joins below would wait forever.
    writing = false;
    threads[2].join();
    threads[3].join();
    // Two writers with 150 messages each make 300 rows. Times run from 1 to 150, so the last time
    // in a room equals kEach.
    EXPECT_EQ(sqlInt("select count(*) from msg"), 2 * kEach);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("1@im"), kEach);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("2@im"), kEach);
    EXPECT_EQ(db.GetRoomLastMsgTime("2@im"), kEach);
}

TEST_F(MsgDBTest, closedStoreAnswersWithNothingAndChangesNothing)
{
    saveRoom("1@im", 1);
    addMsg("m", "1@im", 10, 2);
    // Sets an offline count of 3 while the store is open, to be asked for after the close.
    db.SetRoomOfflineInfo("1@im", 1, 3, 0);
    db.CloseDB();
    Orvan::RoomMsg msg = makeMsg("n", "1@im", 20, 2);
    db.AddMsg(msg);
    saveRoom("2@im", 1);
    EXPECT_TRUE(db.GetRoomList().empty());
    EXPECT_FALSE(db.IsMsgExist("m"));
    EXPECT_EQ(db.GetCountOfRoomMsgs("1@im"), 0);
    EXPECT_EQ(db.DeleteMsg("m"), 0);
    EXPECT_EQ(db.GetCountOfUnreadMsgs("1@im"), 0);
    // These two answers outlive the close, so they come from memory and not from the file.
    EXPECT_EQ(db.GetRoomOfflineMsgCount("1@im"), 3);
    EXPECT_EQ(db.GetRoomRecvLastMsg("1@im").first, "m");
    std::vector<Orvan::RoomMsg> page;
    db.GetMsgsOlderThanTime("1@im", 10, 0, page);
    EXPECT_TRUE(page.empty());
    // -5 is a marker that no message time here equals. Finding it afterwards shows that the call
    // left its output alone.
    int64_t oldest = -5;
    int64_t newest = -5;
    db.GetRoomMsgNewestOldestTime("1@im", oldest, newest);
    EXPECT_EQ(oldest, -5);
    EXPECT_EQ(db.AddUserCard(Orvan::UserCard()), 0);
    // Read from the file itself: message "n" and room "2@im" were not written after the close.
    EXPECT_EQ(sqlInt("select count(*) from msg"), 1);
    EXPECT_EQ(sqlInt("select count(*) from room"), 1);
}

} // namespace

} // namespace msg_db_test
