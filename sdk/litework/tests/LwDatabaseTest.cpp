/*
 * Exercises the cache database on a real file: creating and rebuilding its tables, settings, and
 * the single-row writes for works, replies and attributes. Each test starts from a fresh file
 * opened in SetUp, changes it through the database object or raw SQL on its connection, and
 * compares rows read through a second connection. The creation stamp in the setting table decides
 * what opening does: a file that has it keeps its content, and one without it is emptied and laid
 * out anew. Deletions are checked as marks of -1, since the rows themselves stay.
 */
#include "sdk/litework/cache/lw_database.h"

#include "base/clock/clock.h"
#include "base/number/number_convert.h"
#include "sdk/litework/tests/LwCacheRows.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw_database_test {
namespace {

using ov::litework::CLWDatabase;

namespace {

// A fresh cache file per test, written through the module's database and read
// back through a second connection, as the core reads it.
class LwDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { db.reopen(path()); }

    std::string path() const { return dir.file("lw.db3"); }

    std::vector<std::string> rows(const std::string& sql, int columns) const
    {
        return lwtest::cacheRows(path(), sql, columns);
    }

    // The placeholder shows a missing setting, because get_setting leaves the value as it was when
    // there is no such row; an empty string would look like a stored empty value.
    std::string setting(const std::string& name)
    {
        std::string value = "<none>";
        db.get_setting(name, value);
        return value;
    }

    // Declared before db, so it is destroyed after it and outlives the open database.
    ovtest::TempDir dir;
    CLWDatabase db;
};

// Leaves out the indexes SQLite names itself for key constraints, so the layout lists just the
// named ones.
const char kSchema[] =
    "select type, name from sqlite_master where name not like 'sqlite_autoindex%' order by type, name";
// In the order of the query above: by type, so indexes come before tables, then by name.
const std::vector<std::string> kLayout = {"index|settings_name", "index|unique_key", "table|attributes",
                                          "table|reply",         "table|setting",    "table|work"};

TEST_F(LwDatabaseTest, aNewFileGetsTheLayoutAndItsCreationStampOnce)
{
    EXPECT_EQ(rows(kSchema, 2), kLayout);
    const std::string stamp = setting("db_init_time");
    const int64_t created = kqwf::string_to_int64(stamp.c_str());
    // The lower bound also catches a stamp in seconds, which would be about a thousand times
    // smaller.
    EXPECT_GT(created, 1600000000000) << "milliseconds since 1970: " << stamp;
    EXPECT_LE(created, static_cast<int64_t>(kqwf::tick_count_ms()));

    db.save_attribute(7, 101, 7, 0, 0, "kept", 1, 2);
    // Opening a file that has its stamp must change nothing: the same stamp and the saved
    // attribute are still there.
    db.reopen(path());
    EXPECT_EQ(setting("db_init_time"), stamp);
    EXPECT_EQ(rows("select strval from attributes", 1), std::vector<std::string>{"kept"});
}

// Calling create_tables directly drops old rows and settings even though the file was intact, and
// writes a stamp again.
TEST_F(LwDatabaseTest, createTablesOnAFilledFileStartsItEmpty)
{
    db.save_attribute(7, 101, 7, 0, 0, "old", 1, 2);
    db.set_setting("pull_max_workid1", 99);
    db.create_tables();
    EXPECT_EQ(rows(kSchema, 2), kLayout);
    EXPECT_TRUE(rows("select * from attributes", 1).empty());
    EXPECT_EQ(setting("pull_max_workid1"), "<none>");
    EXPECT_NE(setting("db_init_time"), "<none>");
}

struct DamagedFile {
    const char* name;
    // Damage done through the cache's own connection; empty: the file's bytes are replaced.
    const char* statement;
};

class LwDatabaseRebuildTest : public LwDatabaseTest, public ::testing::WithParamInterface<DamagedFile> {};

// Each damage takes the stamp away in a different manner: with its table, as a single row, or with
// the whole file. Reopening has to end the same way for all three, with the full layout and none
// of the old rows.
TEST_P(LwDatabaseRebuildTest, aFileWithoutItsCreationStampIsRebuiltEmptyOnOpen)
{
    db.save_attribute(7, 101, 7, 0, 0, "old", 1, 2);
    db.set_setting("pull_max_workid1", 99);
    if (*GetParam().statement) {
        db.connection().execute(GetParam().statement);
    } else {
        // Closed before the bytes are replaced, so that the connection does not hold the file
        // while it is overwritten. The 4096 bytes of 'x' lack the header of an SQLite file.
        db.connection().close();
        ovtest::writeFile(path(), std::string(4096, 'x'));
    }

    db.reopen(path());
    EXPECT_EQ(rows(kSchema, 2), kLayout);
    EXPECT_TRUE(rows("select * from attributes", 1).empty());
    EXPECT_EQ(setting("pull_max_workid1"), "<none>") << "cursors start from 0 again";
    EXPECT_NE(setting("db_init_time"), "<none>");
}

// The first argument is left empty, so the suite has no prefix. The name field becomes part of the
// test's name and must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    , LwDatabaseRebuildTest,
    ::testing::Values(DamagedFile{"noSettingTable", "DROP TABLE setting"},
                      DamagedFile{"noCreationStamp", "DELETE FROM setting WHERE name='db_init_time'"},
                      DamagedFile{"notADatabase", ""}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

TEST_F(LwDatabaseTest, aRebuildLeavesAnotherConnectionReadingTheRebuiltFile)
{
    // Opened before the rebuild and kept open through it. If the rebuild put a new file in place
    // of the old one, this connection could go on reading the old content.
    kqwf::SQlite3Connection reader;
    ASSERT_EQ(reader.open(path().c_str(), SQLITE_OPEN_READONLY), 0);
    // Steps its query to the end, so no unfinished read is left to stand in the way of the
    // rebuild.
    const auto read = [&reader](const char* sql) {
        kqwf::SQlite3Query query(reader);
        query.prepare(sql);
        std::vector<std::string> found;
        for (kqwf::SQlite3Row row = query.next_row(); row.is_valid(); row = query.next_row())
            found.emplace_back(row.get_text(0, "NULL"));
        return found;
    };
    db.save_attribute(7, 101, 7, 0, 0, "old", 1, 2);
    EXPECT_EQ(read("select strval from attributes"), std::vector<std::string>{"old"});

    db.connection().execute("DELETE FROM setting WHERE name='db_init_time'");
    db.reopen(path());
    db.save_attribute(8, 101, 8, 0, 0, "new", 1, 2);
    EXPECT_EQ(read("select strval from attributes"), std::vector<std::string>{"new"})
        << "the reader still has the file the cache writes";
    EXPECT_NE(read("select val from setting where name='db_init_time'"), std::vector<std::string>{});
}

TEST_F(LwDatabaseTest, settingsReadBackAsText)
{
    struct Case {
        std::string name;
        int64_t value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"pull_max_reply_time_1234567890123456789", 5, "5"},
        {"localtopval", 0, "0"},
        {"pull_min_workid012", -42, "-42"},
        {"pull_max_workid2", INT64_MAX, "9223372036854775807"},
        {"pull_max_work_attr_time1", INT64_MIN, "-9223372036854775808"},
    };
    // Written in one pass and read in another, so a write that landed on a different name would
    // show. The values include both ends of the 64-bit range.
    for (const Case& c : cases) {
        db.set_setting(c.name, c.value);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(setting(c.name), c.text) << c.name;
    }

    db.set_setting("log_templates", std::string("[{\"id\":1}]"));
    // A second write under the same name replaces the first: one row is left, with the last text.
    db.set_setting("log_templates", std::string("[]"));
    EXPECT_EQ(setting("log_templates"), "[]");
    EXPECT_EQ(rows("select count(*) from setting where name='log_templates'", 1),
              std::vector<std::string>{"1"});

    std::string untouched = "as before";
    EXPECT_FALSE(db.get_setting("pull_max_workid0", untouched));
    EXPECT_EQ(untouched, "as before");

    // A row whose value is NULL counts as found and clears the caller's string, unlike a missing
    // row, which leaves it alone.
    db.connection().execute("INSERT INTO setting(name,val) VALUES('empty',NULL)");
    EXPECT_TRUE(db.get_setting("empty", untouched));
    EXPECT_EQ(untouched, "");
}

TEST_F(LwDatabaseTest, tableExistsByTypeAndName)
{
    EXPECT_TRUE(db.table_exists("table", "work"));
    EXPECT_TRUE(db.table_exists("index", "unique_key"));
    EXPECT_FALSE(db.table_exists("table", "unique_key"));
    EXPECT_FALSE(db.table_exists("view", "log_auth_view"));
    // The name is compared as a whole text. Pasted between quotes into a statement, it would make
    // the condition true and report a table that is not there.
    EXPECT_FALSE(db.table_exists("table", "work' or '1'='1"));
}

TEST_F(LwDatabaseTest, aDeletedWorkKeepsItsRowWithStatusMinusOne)
{
    db.connection().execute("insert into work values(5, 1, 0, 10, 10)");
    EXPECT_EQ(db.work_type(5), 1);
    // The type -1 means there is no row. A deleted work still answers with its type, so this call
    // does not tell a live work from a deleted one.
    EXPECT_EQ(db.work_type(6), -1);

    db.remove_work(5, 77);
    EXPECT_EQ(rows("select workid, type, status, ctime, mtime from work", 5),
              std::vector<std::string>{"5|1|-1|10|77"});
    EXPECT_EQ(db.work_type(5), 1);
}

TEST_F(LwDatabaseTest, aDeletedReplyKeepsItsRowAndMovesItsWorksTime)
{
    db.connection().execute("insert into work values(5, 1, 0, 10, 10)");
    db.connection().execute("insert into reply values(5, 50, 0, 20, 20), (5, 51, 0, 21, 21)");
    // The time 88 goes to both the reply and its work, but the work's status stays 0 and reply 51
    // keeps its time.
    db.remove_reply(5, 50, 88);
    EXPECT_EQ(rows("select replyid, status, mtime from reply order by replyid", 3),
              (std::vector<std::string>{"50|-1|88", "51|0|21"}));
    EXPECT_EQ(rows("select status, mtime from work", 2), std::vector<std::string>{"0|88"});
}

// Slave id 9 is saved twice and ends as one row with the second value, text and times; slave id 10
// makes a different key and so a second row.
TEST_F(LwDatabaseTest, savingAnAttributeReplacesTheRowOfItsKey)
{
    db.save_attribute(5, 104, 5, 9, 3, "Ann", 100, 101);
    db.save_attribute(5, 104, 5, 9, 0, "Ann B", 200, 201);
    db.save_attribute(5, 104, 5, 10, 3, "Bo", 300, 301);
    EXPECT_EQ(rows("select cateid, attrid, masterid, slaveid, value, strval, ctime, mtime from attributes "
                   "order by slaveid",
                   8),
              (std::vector<std::string>{"5|104|5|9|0|Ann B|200|201", "5|104|5|10|3|Bo|300|301"}));

    db.update_attribute_strval(5, 104, 5, 10, 400, "Bob");
    // No row has slave id 11, so nothing is changed and nothing is added.
    db.update_attribute_strval(5, 104, 5, 11, 400, "nobody");
    EXPECT_EQ(rows("select slaveid, strval, mtime from attributes order by slaveid", 3),
              (std::vector<std::string>{"9|Ann B|201", "10|Bob|400"}));
}

// Seven rows are saved: three users in two works, plus one with another attrid. Two are withdrawn,
// which leaves the five counted at the end. The call with an empty list must touch nothing, so the
// times stay 900 and not 901.
TEST_F(LwDatabaseTest, removingMembersWithdrawsExactlyTheirRowsOfThatWork)
{
    for (int64_t user : {5, 6, 7}) {
        db.save_attribute(1, 104, 1, user, 3, "", 0, 0);
        db.save_attribute(2, 104, 2, user, 3, "", 0, 0);
    }
    db.save_attribute(1, 111, 1, 5, 0, "", 0, 0);

    db.remove_members(1, {5, 7}, 900);
    db.remove_members(1, {}, 901);
    EXPECT_EQ(rows("select masterid, attrid, slaveid, value, mtime from attributes where value<0 "
                   "order by masterid, slaveid",
                   5),
              (std::vector<std::string>{"1|104|5|-1|900", "1|104|7|-1|900"}));
    EXPECT_EQ(rows("select count(*) from attributes where value>=0", 1), std::vector<std::string>{"5"});
}

// The row of slave id 12 is withdrawn already and keeps its time 5, so a repeated removal does not
// move old marks. The other work's attachment and the 104 row with the same slave id stay live.
TEST_F(LwDatabaseTest, removingAttachmentsWithdrawsTheWorksLiveAttachmentRows)
{
    db.save_attribute(1, 103, 1, 11, 0, "a.png", 0, 0);
    db.save_attribute(1, 103, 1, 12, -1, "gone.png", 0, 5);
    db.save_attribute(2, 103, 2, 11, 0, "other.png", 0, 0);
    db.save_attribute(1, 104, 1, 11, 0, "member", 0, 0);
    db.remove_attachments(1, 70);
    EXPECT_EQ(
        rows("select masterid, attrid, slaveid, value, mtime from attributes order by masterid, attrid, "
             "slaveid",
             5),
        (std::vector<std::string>{"1|103|11|-1|70", "1|103|12|-1|5", "1|104|11|0|0", "2|103|11|0|0"}));
}

// The folder "missing" does not exist, so the open fails. Calls on the closed database still
// return, with the same answers as for absent rows: -1 or false.
TEST_F(LwDatabaseTest, aFileThatCannotBeOpenedLeavesEveryOperationEmpty)
{
    db.reopen(dir.file("missing/lw.db3"));
    EXPECT_FALSE(db.connection().is_open());
    EXPECT_EQ(db.work_type(1), -1);
    db.save_attribute(1, 101, 1, 0, 0, "x", 0, 0);
    std::string value;
    EXPECT_FALSE(db.get_setting("db_init_time", value));
    EXPECT_FALSE(db.table_exists("table", "work"));
}

} // namespace

} // namespace
} // namespace lw_database_test
