/*
 * Runs app managers against a real folder tree and database under a temporary root. The tests
 * write package files or insert rows directly, then check what the manager interface reports, so
 * they cover defaults, conversions and the moment at which a change becomes visible. They also pin
 * down which app ids are refused, how clearing works and what a change of root does to managers
 * already handed out. Each test makes its own app ids, because state kept by a manager would
 * otherwise leak from one test into the next.
 */
#include "LiteAppFixture.h"

#include "sdk/liteapp/app_info.h"
#include "sdk/liteapp/app_manager.h"
#include "sdk/liteapp/app_remote_info.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/platform_manager.h"

#include <sys/stat.h>

namespace app_manager_test {
namespace {

using latest::dbExec;
using latest::dbRows;
using ov::liteapp::IAppManager;

class AppManagerTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready before the module starts; app() below needs the running
        // module.
        LiteAppFixture::SetUp();
        initModule();
    }
    // An app id of this test alone: managers live as long as the process.
    std::string appId(const std::string& name) const
    {
        std::string id = name + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : id) {
            // Names of parameterised tests contain a slash, as in
            // "membersAreReadWithTheirDefaults/v250". An id has to be one plain folder name, and
            // ids with a slash get no manager.
            c = c == '/' ? '_' : c;
        }
        return id;
    }
    IAppManager* app(const std::string& id) { return module->platform_manager()->app(id.c_str()); }
    // Creates the app's folder and its source folder but expects "apps" to exist. The mkdir
    // results are ignored, so it also works when the manager has already made the app's folder.
    void writePackage(const std::string& id, const std::string& json)
    {
        const std::string source = root() + "/apps/" + id + "/source";
        ::mkdir((root() + "/apps/" + id).c_str(), 0755);
        ::mkdir(source.c_str(), 0755);
        ovtest::writeFile(source + "/package.json", json);
    }
};

// One package.json text and the values the app's record must show after reading it.
struct PackageCase {
    const char* name;
    const char* json;
    int type;
    const char* rnTarget;
    int version;
    const char* versionName;
    const char* entry;
};

class PackageJsonTest : public AppManagerTest, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(PackageJsonTest, membersAreReadWithTheirDefaults)
{
    const PackageCase& c = GetParam();
    const std::string id = appId("pkg") + c.name;
    // Written before the first app() call for this id, so the new manager finds the package
    // without an explicit load_package().
    writePackage(id, c.json);
    IAppManager* manager = app(id);
    // Stops here on failure, since the checks below would then only compare the shared empty
    // record.
    ASSERT_TRUE(manager->is_installed());
    ov::liteapp::IAppInfo* info = manager->app_info();
    EXPECT_EQ(info->type(), c.type);
    EXPECT_STREQ(info->rn_target_version(), c.rnTarget);
    // No case sets an orientation or a resource, so these two checks always expect the default.
    EXPECT_EQ(info->orientation(), 0);
    EXPECT_EQ(info->version(), c.version);
    EXPECT_STREQ(info->version_name(), c.versionName);
    EXPECT_STREQ(info->entry(), c.entry);
    EXPECT_STREQ(info->resource(), "");
}

// Without a usable version_name, the name comes from the first three digits of the version, padded
// with zeros: 250 gives "2.5.0", 1234 gives "1.2.3" and 12 gives "1.2.0". A version of 0 or one
// given as text counts as 1. A name starting with a minus sign is replaced by the derived one.
// Type 2.9 is cut to 2, while the number 61 and the value true become text. An array instead of an
// object still counts as installed, with every default.
INSTANTIATE_TEST_SUITE_P(
    Packages, PackageJsonTest,
    ::testing::Values(PackageCase{"onlyName", R"({"name":"Mail"})", 0, "0", 1, "1.0.0", ""},
                      PackageCase{"v250", R"({"version":250})", 0, "0", 250, "2.5.0", ""},
                      PackageCase{"v1234", R"({"version":1234})", 0, "0", 1234, "1.2.3", ""},
                      PackageCase{"v12", R"({"version":12})", 0, "0", 12, "1.2.0", ""},
                      PackageCase{"zeroVersion", R"({"version":0})", 0, "0", 1, "1.0.0", ""},
                      PackageCase{"negativeName", R"({"version":3,"version_name":"-x"})", 0, "0", 3, "3.0.0",
                                  ""},
                      PackageCase{"ownName", R"({"version":3,"version_name":"beta"})", 0, "0", 3, "beta", ""},
                      PackageCase{"versionText", R"({"version":"7"})", 0, "0", 1, "1.0.0", ""},
                      PackageCase{"mixedTypes", R"(/* c */ {"type":2.9,"rn_target_version":61,"entry":true})",
                                  2, "61", 1, "1.0.0", "true"},
                      PackageCase{"array", R"([1,2])", 0, "0", 1, "1.0.0", ""}),
    [](const ::testing::TestParamInfo<PackageCase>& info) { return std::string(info.param.name); });

// A package description past its cap is not read; one within it reaches the
// log only as a short prefix.
TEST_F(AppManagerTest, packageJsonIsCappedAndLoggedAsAPrefix)
{
    ov::liteapp::PackageLimits limits;
    limits.max_package_json = 4096;
    ov::liteapp::LiteAppSettings::instance().set_package_limits(limits);
    const std::string padding(3000, 'p');
    const std::string id = appId("capped");
    // 20 bytes before the padding, 3000 of padding and 2 after it make 3022, within the cap of
    // 4096.
    writePackage(id, R"({"version":5,"pad":")" + padding + R"("})");
    auto* manager = static_cast<ov::liteapp::AppManager*>(app(id));
    EXPECT_EQ(manager->app_info()->version(), 5);
    // 5022 bytes, past the cap, so the reload must leave the record at version 5 and log the
    // refusal.
    ovtest::writeFile(root() + "/apps/" + id + "/source/package.json",
                      R"({"version":6,"pad":")" + std::string(5000, 'q') + R"("})");
    manager->load_package();
    // The limits belong to a process-wide object, so the defaults are put back for the tests that
    // follow.
    ov::liteapp::LiteAppSettings::instance().set_package_limits(ov::liteapp::PackageLimits());
    EXPECT_EQ(manager->app_info()->version(), 5);
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"package json of", "larger than 4096 bytes"}));
    int logged = 0;
    for (const std::string& line : logLines()) {
        if (line.find("package json {\"version\":5") != std::string::npos) {
            // The line must not hold the whole run of 3000 characters, which shows that the text
            // was cut.
            EXPECT_EQ(line.find(padding), std::string::npos);
            ++logged;
        }
    }
    // Exactly one line: the repeated app_info() calls must not log the package again, and the
    // refused file has version 6 and would not match.
    EXPECT_EQ(logged, 1);
}

TEST_F(AppManagerTest, nullNameIsEmptyNotTheDefault)
{
    ov::liteapp::AppInfo info;
    Json::Value package(Json::objectValue);
    package["name"] = Json::Value();
    // A name that is present but null reads as empty; only a missing one gets the default.
    info.read("a", package);
    EXPECT_EQ(info.name(), "");
    // The same object is read again, so this also shows that the empty name from the first read
    // does not linger.
    info.read("a", Json::Value(Json::objectValue));
    EXPECT_EQ(info.name(), "liteapp");
}

TEST_F(AppManagerTest, notInstalledGivesTheSharedEmptyRecordAndFolders)
{
    const std::string id = appId("bare");
    IAppManager* manager = app(id);
    // Asking twice for one id gives the same manager, and another id gives a different one.
    EXPECT_EQ(manager, app(id));
    EXPECT_NE(manager, app(appId("other")));
    EXPECT_FALSE(manager->is_installed());
    // Compared by address: every app without a package shares this one record, so callers get a
    // valid pointer rather than null. Its version name is empty, unlike the "1.0.0" of an
    // installed package that gives no version.
    EXPECT_EQ(manager->app_info(), &ov::liteapp::AppInfo::empty());
    EXPECT_STREQ(manager->app_info()->version_name(), "");
    EXPECT_EQ(std::string(manager->cache_path()), root() + "/apps/" + id + "/cache");
    EXPECT_EQ(std::string(manager->log_path()), root() + "/apps/" + id + "/log");
    EXPECT_EQ(std::string(manager->source_path()), root() + "/apps/" + id + "/source");
    // An app without a row still has a remote record, with an empty id and version 0.
    EXPECT_STREQ(manager->remote_info()->appid(), "");
    EXPECT_EQ(manager->remote_info()->version(), 0);

    // Installed, then the package file goes: the record goes with it.
    writePackage(id, R"({"version":4})");
    // The manager existed before the file did, so the test loads the package explicitly.
    static_cast<ov::liteapp::AppManager*>(manager)->load_package();
    EXPECT_TRUE(manager->is_installed());
    EXPECT_EQ(manager->app_info()->version(), 4);
    std::remove((root() + "/apps/" + id + "/source/package.json").c_str());
    // No reload in between: is_installed() itself has to notice that the file is gone, and
    // app_info() then returns the shared record again.
    EXPECT_FALSE(manager->is_installed());
    EXPECT_EQ(manager->app_info(), &ov::liteapp::AppInfo::empty());
}

TEST_F(AppManagerTest, remoteRecordComesFromTheAppsRow)
{
    const std::string id = appId("remote");
    dbExec(dbPath(), "insert into apps (appid, bind_orgid, bind_euid, name, icon, resource, cateid, version) "
                     "values ('" +
                         id + "', '12', 'e1', 'Mail', 'i.png', 'res', 'c1', 5000000000)");
    IAppManager* manager = app(id);
    ov::liteapp::IAppRemoteInfo* remote = manager->remote_info();
    EXPECT_STREQ(remote->appid(), id.c_str());
    EXPECT_STREQ(remote->bind_orgid(), "12");
    EXPECT_STREQ(remote->name(), "Mail");
    EXPECT_STREQ(remote->cateid(), "c1");
    // The column holds more than 32 bits and is narrowed: 5000000000 minus 4294967296 gives
    // 705032704.
    EXPECT_EQ(remote->version(), static_cast<int32_t>(5000000000LL));

    ov::liteapp::AppRemoteInfo item;
    Json::Value json;
    Json::Reader().parse(R"({"appid":"x","bind_orgid":123,"version":"9","name":null})", json);
    // Numbers become text for a text member, null becomes empty, and a version given as text reads
    // as 0.
    item.from_json(json);
    EXPECT_STREQ(item.bind_orgid(), "123");
    EXPECT_STREQ(item.name(), "");
    EXPECT_EQ(item.version(), 0);
    item.from_json(Json::Value(Json::objectValue));
    // A missing version gives 1, in contrast to the 0 for text. The reused object must not keep
    // its earlier value.
    EXPECT_EQ(item.version(), 1);
}

TEST_F(AppManagerTest, permissionsAreOneRowPerNameWithTheLastAnswer)
{
    const std::string id = appId("perm");
    IAppManager* manager = app(id);
    // The three answers are 0 for never decided, 1 for granted and -1 for refused.
    EXPECT_EQ(manager->check_permission("camera"), 0);
    Json::Value none;
    Json::Reader().parse(manager->permissions(), none);
    EXPECT_EQ(none["appid"].asString(), id);
    // With nothing decided the list is still there as an empty array, so readers need no special
    // case.
    EXPECT_TRUE(none["permissions"].isArray());
    EXPECT_EQ(none["permissions"].size(), 0u);

    manager->set_permission("camera", true);
    // Setting the same permission twice must update the row, not add a second one.
    manager->set_permission("camera", true);
    EXPECT_EQ(dbRows(dbPath(), "select permission, grant from permissions where appid = '" + id + "'"),
              std::vector<std::string>{"camera|1"});
    EXPECT_EQ(manager->check_permission("camera"), 1);
    manager->set_permission("camera", false);
    EXPECT_EQ(manager->check_permission("camera"), -1);
    manager->set_permission("mic", true);
    Json::Value list;
    Json::Reader().parse(manager->permissions(), list);
    ASSERT_EQ(list["permissions"].size(), 2u);
    EXPECT_EQ(list["permissions"][0]["name"].asString(), "camera");
    // The listing gives the grant as a JSON boolean, although the table stores 1 for a grant.
    EXPECT_EQ(list["permissions"][0]["grant"], Json::Value(false));
    EXPECT_EQ(list["permissions"][1]["grant"], Json::Value(true));
}

TEST_F(AppManagerTest, pushRowsAreClearedByTypeAndTodoDisplayIsRead)
{
    const std::string id = appId("push");
    // Two types that differ only in case, one of another kind and a row of a different app, to
    // show exactly what each clearing removes.
    dbExec(dbPath(), "insert into push (msgid, appid, orgid, type, body) values "
                     "('m1', '" +
                         id +
                         "', '1', 'todo', '{\"display\":\"3 open\"}'), "
                         "('m2', '" +
                         id +
                         "', '1', 'notification', '{}'), "
                         "('m3', '" +
                         id +
                         "', '1', 'TODO', '{}'), "
                         "('m4', 'someone-else', '1', 'todo', 'x')");
    IAppManager* manager = app(id);
    EXPECT_STREQ(manager->todo_display(), "3 open");
    manager->clear_push("TODO");
    EXPECT_EQ(dbRows(dbPath(), "select msgid from push order by msgid"),
              (std::vector<std::string>{"m1", "m2", "m4"}));
    // "all" ignores the type but keeps to this app, so m4 survives.
    manager->clear_push("all");
    EXPECT_EQ(dbRows(dbPath(), "select msgid from push"), std::vector<std::string>{"m4"});
    EXPECT_STREQ(manager->todo_display(), "");

    dbExec(dbPath(),
           "insert into push (msgid, appid, type, body) values ('m5', '" + id + "', 'todo', 'plain text')");
    // A body that is not JSON is shown as it stands, whereas a JSON object without "display" gives
    // an empty text.
    EXPECT_STREQ(manager->todo_display(), "plain text");
    dbExec(dbPath(), "update push set body = '{\"other\":1}' where msgid = 'm5'");
    EXPECT_STREQ(manager->todo_display(), "");
}

TEST_F(AppManagerTest, clearCacheAndLogRecreateTheFolders)
{
    IAppManager* manager = app(appId("clear"));
    // Each folder gets a file first, so the empty listings below are the result of the clearing.
    ovtest::writeFile(std::string(manager->cache_path()) + "/f", "x");
    ovtest::writeFile(std::string(manager->log_path()) + "/20260101.log", "x");
    EXPECT_TRUE(manager->clear_cache());
    EXPECT_TRUE(manager->clear_log());
    EXPECT_TRUE(ovtest::listFolder(manager->cache_path()).empty());
    EXPECT_TRUE(ovtest::listFolder(manager->log_path()).empty());
}

TEST_F(AppManagerTest, unsafeAppIdsGetNoManagerAndNoFolder)
{
    // Taken before the calls, so that a folder made for a refused id shows up as a difference.
    const std::vector<std::string> before = ovtest::listFolder(root() + "/apps");
    // Covers dot names, the empty id, both kinds of slash, an absolute path and a space. An id is
    // used as a folder name, so "../x" would otherwise end up beside "apps".
    for (const char* id : {"..", ".", "", "../x", "a/b", "/etc", "a\\b", "x y"}) {
        EXPECT_EQ(app(id), nullptr) << id;
    }
    EXPECT_EQ(ovtest::listFolder(root() + "/apps"), before);
    // Checks one level higher as well, where a folder made through ".." would appear.
    EXPECT_EQ(ovtest::listFolder(root()), (std::vector<std::string>{"apps", "config", "store"}));
    EXPECT_EQ(module->platform_manager()->app(nullptr), nullptr);
}

TEST_F(AppManagerTest, hasAppFollowsTheAppsTable)
{
    EXPECT_FALSE(module->platform_manager()->has_app("h1"));
    dbExec(dbPath(), "insert into apps (appid) values ('h1')");
    // The row was added after the first question, so the earlier "no" must not have been
    // remembered.
    EXPECT_TRUE(module->platform_manager()->has_app("h1"));
    // Pasted into the query text, this id would make the condition true for every row; it has to
    // be compared as one plain value.
    EXPECT_FALSE(module->platform_manager()->has_app("h1' or '1'='1"));
}

TEST_F(AppManagerTest, aNewRootGetsManagersOfItsOwn)
{
    const std::string id = appId("moving");
    IAppManager* manager = app(id);
    ovtest::TempDir other;
    // A second init() on the running module moves it to another root. Its "apps" folder starts
    // empty because app folders are made only when a manager is asked for.
    module->init(other.file("root").c_str(), &handler, "", 0, 0, "", false);
    EXPECT_TRUE(ovtest::listFolder(other.file("root") + "/apps").empty());
    IAppManager* moved = app(id);
    EXPECT_EQ(std::string(moved->log_path()), other.file("root") + "/apps/" + id + "/log");
    // Only the cache and log folders are made; the source folder is not there without a package.
    EXPECT_EQ(ovtest::listFolder(other.file("root") + "/apps/" + id),
              (std::vector<std::string>{"cache", "log"}));
    // The manager handed out before stays usable where it was.
    EXPECT_EQ(std::string(manager->log_path()), root() + "/apps/" + id + "/log");
    // The old manager still answers a permission query after the move, so its pointer has not been
    // invalidated.
    EXPECT_EQ(manager->check_permission("none"), 0);
}

} // namespace
} // namespace app_manager_test
