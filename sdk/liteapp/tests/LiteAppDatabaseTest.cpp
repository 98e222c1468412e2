/*
 * Runs the module's init against SQLite files in various states and reads the result back through
 * connections of the test's own. In the parameterised suites a case prepares or damages the file
 * at dbPath(), initModule() opens it, and the log lines tell whether the file was replaced or
 * kept. A second group hands JSON lists of SQL to the platform manager and checks which statements
 * reached the cates table. The built-in ids live in a process-wide settings object, so a test that
 * changes them has to put them back.
 */
#include "LiteAppFixture.h"

#include "sdk/liteapp/iapp_manager.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/liteapp_settings.h"

#include <sys/stat.h>

#include <thread>

namespace lite_app_database_test {
namespace {

using latest::dbExec;
using latest::dbRows;

namespace {

// Sorted by name, because tables() orders its result that way and the vectors are compared element
// by element.
const std::vector<std::string> kFreshTables{"apps", "cates", "permissions", "push", "setting"};

// Reads the setting at the time of the call, so the id follows set_builtin_app_ids(). With an
// empty list at(0) throws.
std::string builtinId()
{
    return ov::liteapp::LiteAppSettings::instance().builtin_app_ids().at(0);
}

} // namespace

class LiteAppDatabaseTest : public latest::LiteAppFixture {
protected:
    // Leaves out SQLite's own sqlite_ tables. dbRows() opens the file without the create flag, so
    // a missing database fails the test instead of giving an empty list.
    std::vector<std::string> tables()
    {
        return dbRows(dbPath(),
                      "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                      "order by name");
    }
    void execute(const Json::Value& list)
    {
        // The string made by compact() is a temporary that lives until the call returns, so the
        // pointer must not be kept longer.
        module->platform_manager()->execute_app_sql(compact(list).c_str());
    }
    static std::string compact(const Json::Value& value)
    {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        return Json::writeString(writer, value);
    }
};

struct ForeignFile {
    const char* name;
    const char* setup; // SQL, or text written as it is when it does not start with "create"
};

class LiteAppForeignFileTest : public LiteAppDatabaseTest,
                               public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(LiteAppForeignFileTest, isReplacedByAFreshDatabase)
{
    ::mkdir(root().c_str(), 0755);
    // The root folder is made before the module runs, since the foreign file has to lie there
    // before the first init.
    const std::string setup = GetParam().setup;
    // A match at position 0 only: "create table foo ..." goes to SQLite, while the empty setup and
    // the plain text are written as raw bytes.
    if (setup.rfind("create", 0) == 0) {
        dbExec(dbPath(), setup);
    } else {
        ovtest::writeFile(dbPath(), setup);
    }
    initModule();
    EXPECT_EQ(tables(), kFreshTables);
    // Exactly one row is expected, which also proves that the last_sync_time row of the
    // settingWithoutInitTime case did not survive.
    EXPECT_EQ(dbRows(dbPath(), "select name from setting"), std::vector<std::string>{"db_init_time"});
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"start fixed liteapp database"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LiteAppForeignFileTest,
    ::testing::Values(
        ForeignFile{"empty", ""},
        ForeignFile{"otherLayout", "create table foo (a); insert into foo values (1);"},
        ForeignFile{"settingWithoutInitTime",
                    "create table setting (name VARCHAR(32) UNIQUE, val VARCHAR(256) DEFAULT '');"
                    "insert into setting values ('last_sync_time', '5');"},
        ForeignFile{"notADatabase", "this is no SQLite file, only some text of a good length......"}),
    [](const ::testing::TestParamInfo<ForeignFile>& info) { return std::string(info.param.name); });

// The damage is a plain function pointer, so the lambdas given below must not capture anything.
struct DamagedFile {
    const char* name;
    void (*damage)(const std::string& path);
};

class LiteAppDamagedDatabaseTest : public LiteAppDatabaseTest,
                                   public ::testing::WithParamInterface<DamagedFile> {};

// A damaged file is moved aside and made anew at the next init; a push then stores.
TEST_P(LiteAppDamagedDatabaseTest, isRebuiltAtTheNextInitAndStoresAgain)
{
    // The first init makes a sound database and the permission gives it a row that can be lost.
    // The damage must come after both, and the second init has to notice it within the same
    // process.
    initModule();
    module->platform_manager()->app("app")->set_permission("mic", true);
    GetParam().damage(dbPath());
    initModule();
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"start fixed liteapp database"}));
    // "kept" is what busyDatabaseIsKept looks for in the log; a damaged file must not be taken for
    // a locked one.
    EXPECT_FALSE(ovtest::logHasLine(logLines(), {"kept"}));
    EXPECT_TRUE(ovtest::fileExists(dbPath() + ".damaged"));
    EXPECT_EQ(tables(), kFreshTables);
    module->platform_manager()->app_notification(
        "m1", R"({"appid":"app","orgid":"0","type":"notification","timestamp":"5","text":"hi"})");
    EXPECT_EQ(dbRows(dbPath(), "select msgid, appid from push"), std::vector<std::string>{"m1|app"});
    // The "mic" permission is gone, so the new file was not filled from the damaged one.
    EXPECT_TRUE(dbRows(dbPath(), "select * from permissions").empty());
}

INSTANTIATE_TEST_SUITE_P(Files, LiteAppDamagedDatabaseTest,
                         ::testing::Values(
                             // The schema page after the 100-byte file header: SQLITE_CORRUPT.
                             DamagedFile{"corruptSchemaPage",
                                         [](const std::string& path) {
                                             std::string bytes = ovtest::readFile(path);
                                             // Starts at 100 so that the file header stays intact
                                             // and the file still passes for SQLite. The second
                                             // bound covers files shorter than 4096 bytes.
                                             for (size_t i = 100; i < 4096 && i < bytes.size(); ++i) {
                                                 // The cast keeps the low byte, so the pattern
                                                 // changes with i: at 100 (0x64) it gives 0xC1.
                                                 bytes[i] = static_cast<char>(0xA5 ^ i);
                                             }
                                             ovtest::writeFile(path, bytes);
                                         }},
                             // Another file header: "file is not a database".
                             DamagedFile{"overwrittenHeader",
                                         [](const std::string& path) {
                                             std::string bytes = ovtest::readFile(path);
                                             // The text is 16 characters long, the length of
                                             // SQLite's magic string, so the file keeps its size
                                             // and the other bytes stay in place.
                                             bytes.replace(0, 16, "no database here");
                                             ovtest::writeFile(path, bytes);
                                         }}),
                         [](const ::testing::TestParamInfo<DamagedFile>& info) {
                             return std::string(info.param.name);
                         });

// A file made before apps had a package digest keeps its rows and gets the column.
TEST_F(LiteAppDatabaseTest, olderFileGetsTheDigestColumn)
{
    initModule();
    // Rebuilds apps without sha256. "create table as" drops constraints, so the rows go through
    // apps_copy into a table declared in full. The last insert matches columns by position, so
    // both column lists must keep the same order.
    dbExec(dbPath(),
           "insert into apps (appid, version) values ('old', 3);"
           "create table apps_copy as select appid, bind_orgid, bind_euid, name, icon, resource, cateid, "
           "version, common from apps; drop table apps;"
           "create table apps (appid VARCHAR(256) NOT NULL UNIQUE, bind_orgid VARCHAR(256) NOT NULL "
           "DEFAULT '', bind_euid VARCHAR(256) NOT NULL DEFAULT '', name VARCHAR(256) NOT NULL DEFAULT '', "
           "icon VARCHAR(256) NOT NULL DEFAULT '', resource VARCHAR(256) NOT NULL DEFAULT '', cateid "
           "VARCHAR(256) NOT NULL DEFAULT '', version INTEGER NOT NULL DEFAULT 1, common INTEGER NOT NULL "
           "DEFAULT 0); insert into apps select * from apps_copy; drop table apps_copy;");
    initModule();
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"database exists"}));
    // The empty third field is an empty string in the new column; dbRows() would print a NULL as
    // "NULL".
    EXPECT_EQ(dbRows(dbPath(), "select appid, version, sha256 from apps"),
              std::vector<std::string>{"old|3|"});
}

// A database that another process holds locked at start-up is kept, not wiped.
TEST_F(LiteAppDatabaseTest, busyDatabaseIsKept)
{
    initModule();
    module->platform_manager()->app("busyapp")->set_permission("mic", true);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    // The transaction stays open across the next initModule(), so the lock is held during the
    // whole init.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; insert into cates (cateid, name) values ('x', 'y');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    initModule();
    // The lock must go before dbRows() below, which sets no busy timeout. The rollback also
    // discards the row put into cates.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"not readable now", "kept"}));
    EXPECT_EQ(dbRows(dbPath(), "select appid, permission, grant from permissions"),
              std::vector<std::string>{"busyapp|mic|1"});
}

TEST_F(LiteAppDatabaseTest, initTimeReadsBackAsTheStoredInteger)
{
    initModule();
    // The second column is 1 when the text equals its own integer value. Text such as "12ab" would
    // be cast to 12, differ from val and give 0.
    const std::vector<std::string> rows =
        dbRows(dbPath(), "select val, cast(val as integer) = val from setting");
    ASSERT_EQ(rows.size(), 1u);
    // stoll stops at the '|' of the joined row, so "1700000000000|1" is read as 1700000000000. A
    // ten-digit value would fail here.
    EXPECT_GT(std::stoll(rows[0]), 1600000000000LL);
    EXPECT_EQ(rows[0].substr(rows[0].find('|') + 1), "1");
}

// cates is the whole expected content of the table after the call, in sorted order. Where nothing
// may run it is just "common", the row a fresh database already has.
struct AppSqlCase {
    const char* name;
    const char* json; // "$B" stands for a built-in id
    std::vector<std::string> cates;
};

class ExecuteAppSqlTest : public LiteAppDatabaseTest, public ::testing::WithParamInterface<AppSqlCase> {};

TEST_P(ExecuteAppSqlTest, runsOnlyStatementsOfBuiltInApps)
{
    initModule();
    std::string json = GetParam().json;
    // Searches from the start after each replacement. The loop ends because the hexadecimal ids
    // contain no "$B" themselves.
    for (size_t at = json.find("$B"); at != std::string::npos; at = json.find("$B")) {
        json.replace(at, 2, builtinId());
    }
    module->platform_manager()->execute_app_sql(json.c_str());
    EXPECT_EQ(dbRows(dbPath(), "select cateid from cates order by cateid"), GetParam().cates);
}

// The JSON needs the raw-string delimiter j, since its SQL contains )" and would end a plain raw
// string. In "onlyFirstStatement" the row f1 remains, so the delete behind the semicolon did not
// run. In "mixed" the refused first entry does not stop the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteAppSqlTest,
    ::testing::Values(
        AppSqlCase{"builtIn",
                   R"j([{"appid":"$B","sql":"insert into cates (cateid) values ('b1')"}])j",
                   {"b1", "common"}},
        AppSqlCase{
            "object", R"j({"appid":"$B","sql":"insert into cates (cateid) values ('b1')"})j", {"common"}},
        AppSqlCase{"notJson", R"j([{"appid":"$B")j", {"common"}},
        AppSqlCase{"otherApp",
                   R"j([{"appid":"0123456789abcdef0123456789abcdef","sql":"delete from cates"}])j",
                   {"common"}},
        AppSqlCase{"emptySql", R"j([{"appid":"$B","sql":""},{"sql":"delete from cates"}])j", {"common"}},
        AppSqlCase{
            "onlyFirstStatement",
            R"j([{"appid":"$B","sql":"insert into cates (cateid) values ('f1'); delete from cates"}])j",
            {"common", "f1"}},
        AppSqlCase{
            "mixed",
            R"j([{"appid":"x","sql":"delete from cates"},{"appid":"$B","sql":"insert into cates (cateid) values ('m')"}])j",
            {"common", "m"}}),
    [](const ::testing::TestParamInfo<AppSqlCase>& info) { return std::string(info.param.name); });

// A built-in app's statement cannot open another file through ATTACH.
TEST_F(LiteAppDatabaseTest, attachIsRefusedEvenForABuiltInApp)
{
    initModule();
    const std::string target = dir.file("stolen.db");
    Json::Value list(Json::arrayValue);
    list[0]["appid"] = builtinId();
    list[0]["sql"] = "ATTACH DATABASE '" + target + "' AS stolen";
    // SQLite may create an attached file only when something is written to it, so this second
    // statement is what would make the target appear if ATTACH had worked.
    list[1]["appid"] = builtinId();
    list[1]["sql"] = "create table stolen.t (a)";
    execute(list);
    EXPECT_FALSE(ovtest::fileExists(target));
    EXPECT_EQ(tables(), kFreshTables);
}

TEST_F(LiteAppDatabaseTest, builtInIdsAreASetting)
{
    initModule();
    ov::liteapp::LiteAppSettings& settings = ov::liteapp::LiteAppSettings::instance();
    // A copy, because the settings object outlives the test. The size is asserted before anything
    // is changed, so an early return leaves the setting as it was.
    const std::vector<std::string> saved = settings.builtin_app_ids();
    ASSERT_EQ(saved.size(), 3u);
    for (const std::string& id : saved) {
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
    // Replaces the list rather than adding to it: saved[0] loses its right, so "old" must be
    // missing below while "new" is stored.
    settings.set_builtin_app_ids({"ffffffffffffffffffffffffffffffff"});
    Json::Value list(Json::arrayValue);
    list[0]["appid"] = saved[0];
    list[0]["sql"] = "insert into cates (cateid) values ('old')";
    list[1]["appid"] = "ffffffffffffffffffffffffffffffff";
    list[1]["sql"] = "insert into cates (cateid) values ('new')";
    execute(list);
    // Put back before the last check, so that later tests in the process find the usual ids.
    settings.set_builtin_app_ids(saved);
    EXPECT_EQ(dbRows(dbPath(), "select cateid from cates order by cateid"),
              (std::vector<std::string>{"common", "new"}));
}

} // namespace
} // namespace lite_app_database_test
