/*
 * Drives the lite app module through init and checks what it leaves behind: folders and SQLite
 * tables under the root, log lines, and the events and requests handed to the host's handler. A
 * further init on the same root keeps the stored rows but moves both callbacks to the handler it
 * is given. The last two tests call the module's getters from several threads at once and compare
 * the pointers they get back.
 */
#include "LiteAppFixture.h"

#include "sdk/core/manager/imanager.h"
#include "sdk/liteapp/event_notifier.h"
#include "sdk/liteapp/iapp_manager.h"
#include "sdk/liteapp/iplatform_manager.h"
#include "sdk/liteapp/iproxy.h"
#include "sdk/liteapp/ireport_manager.h"
#include "sdk/liteapp/proxy.h"
#include "testing/TempDir.h"

#include <sys/stat.h>

#include <set>
#include <thread>

namespace lite_app_module_test {
namespace {

using latest::dbRows;
using latest::LiteAppFixture;
using latest::RecordingHandler;

namespace {

bool isFolder(const std::string& path)
{
    // A path that does not exist gives false just as a plain file does, so a false result alone
    // does not prove that a file is there.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

class LiteAppModuleTest : public LiteAppFixture {};

TEST_F(LiteAppModuleTest, managerAndGlobalGiveTheSameModule)
{
    // Looked up by name before initModule and again after it, because the module has to be
    // registered without an init and must not be swapped for another object by one. The cast gives
    // both sides the same pointer type for the comparison.
    IModule* byName = manager()->module("liteapp");
    EXPECT_EQ(byName, static_cast<IModule*>(global_liteapp));
    EXPECT_EQ(global_liteapp, module);
    EXPECT_EQ(module->version(), 1);
    EXPECT_EQ(module->min_version(), 1);
    EXPECT_STREQ(global_liteapp->platform_version(), "1.1");
    initModule();
    EXPECT_EQ(manager()->module("liteapp"), static_cast<IModule*>(global_liteapp));
}

TEST_F(LiteAppModuleTest, initLaysOutAFreshRootAndItsDatabase)
{
    initModule();
    EXPECT_TRUE(isFolder(root() + "/apps"));
    EXPECT_TRUE(isFolder(root() + "/store"));
    // Tables whose names begin with sqlite_ belong to SQLite itself and are filtered out. The sort
    // makes the comparison independent of the order of creation.
    EXPECT_EQ(dbRows(dbPath(),
                     "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                     "order by name"),
              (std::vector<std::string>{"apps", "cates", "permissions", "push", "setting"}));
    // A new database already holds one category. dbRows joins the columns of a row with a bar,
    // hence "common|常用".
    EXPECT_EQ(dbRows(dbPath(), "select cateid, name from cates"), std::vector<std::string>{"common|常用"});
    EXPECT_EQ(dbRows(dbPath(), "select name from setting"), std::vector<std::string>{"db_init_time"});
    const std::vector<std::string> lines = logLines();
    EXPECT_TRUE(ovtest::logHasLine(lines, {"lite app root path", "exists false"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"create root dic", "ec code 0"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"end fixed liteapp database"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"init success"}));
}

TEST_F(LiteAppModuleTest, secondInitKeepsTheRows)
{
    initModule();
    // One row is written straight into the database and one through the module, so the second init
    // has to preserve both kinds.
    latest::dbExec(dbPath(), "insert into cates (cateid, name) values ('c1', 'Office')");
    module->platform_manager()->app("keep")->set_permission("camera", true);
    // The value of db_init_time is kept for the last check: an init that filled the setting table
    // anew could change it.
    const std::vector<std::string> before = dbRows(dbPath(), "select val from setting");
    initModule();
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"database exists"}));
    EXPECT_EQ(dbRows(dbPath(), "select cateid from cates order by cateid"),
              (std::vector<std::string>{"c1", "common"}));
    // A granted permission is stored as 1, so the row reads "keep|camera|1".
    EXPECT_EQ(dbRows(dbPath(), "select appid, permission, grant from permissions"),
              std::vector<std::string>{"keep|camera|1"});
    EXPECT_EQ(dbRows(dbPath(), "select val from setting"), before);
}

TEST_F(LiteAppModuleTest, rootThatIsAFileAndAFolderNamedConfigAreReplaced)
{
    // The root path is taken by a plain file here, so init has to remove it before it can create
    // the folder.
    ovtest::writeFile(root(), "a file");
    initModule();
    EXPECT_TRUE(isFolder(root()));
    ::mkdir((dir.file("other")).c_str(), 0755);
    ::mkdir((dir.file("other") + "/config").c_str(), 0755);
    // The second root is a proper folder, but inside it a file sits where the apps folder belongs
    // and a folder sits where the database file belongs. Init has to swap both.
    ovtest::writeFile(dir.file("other") + "/apps", "x");
    module->init(dir.file("other").c_str(), &handler, "", 0, 0, "", false);
    EXPECT_TRUE(isFolder(dir.file("other") + "/apps"));
    EXPECT_FALSE(isFolder(dir.file("other") + "/config"));
    // Reading the default category through this path shows that config is now a working database,
    // which the failed folder check above could not tell from a missing path.
    EXPECT_EQ(dbRows(dir.file("other") + "/config", "select cateid from cates"),
              std::vector<std::string>{"common"});
}

TEST_F(LiteAppModuleTest, invalidServerSettingsAreLoggedWithTheTokenMasked)
{
    // The empty host is the only invalid part. The log reports each part by itself, so host shows
    // 0 while port, uid and token show 1.
    initModule("", 8080, 7, "S3CRET-T0KEN");
    const std::vector<std::string> lines = logLines();
    int count = 0;
    for (const std::string& line : lines) {
        // The error has to appear exactly once, while the search for the token runs over every
        // line of the log, not just that one.
        count += line.find("sdk server and password init error") != std::string::npos ? 1 : 0;
        EXPECT_EQ(line.find("S3CRET-T0KEN"), std::string::npos) << line;
    }
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(ovtest::logHasLine(lines, {"host[], port[8080],uid[7],token[***]"}));
    EXPECT_TRUE(ovtest::logHasLine(lines, {"init is valid host[0] port[1] uid[1] token[1]"}));

    // Both callbacks are installed all the same.
    ov::liteapp::EventNotifier::instance().notify("install_app", 0, "done", Json::Value());
    EXPECT_EQ(handler.events().size(), 1u);
    EXPECT_TRUE(ov::liteapp::Proxy::instance()->forward_request("{}", 2, "p", 1));
    EXPECT_EQ(handler.requests().size(), 1u);
}

TEST_F(LiteAppModuleTest, eventTextIsStyledJsonWithItsByteLength)
{
    initModule();
    Json::Value data(Json::objectValue);
    data["appid"] = "app-1";
    data["percent"] = 100;
    ov::liteapp::EventNotifier::instance().notify("install_app", 0, "done", data);
    ASSERT_EQ(handler.events().size(), 1u);
    const RecordingHandler::Event event = handler.events()[0];
    // The length handed to the host counts the bytes of the text without a terminating zero.
    EXPECT_EQ(static_cast<size_t>(event.length), event.text.size());
    // JsonCpp keeps object members sorted by name, so action, rawdata and result come in this
    // order whatever order they were set in. Its styled form indents by three spaces and ends with
    // a newline, which the host receives too.
    EXPECT_EQ(event.text,
              "{\n   \"action\" : \"install_app\",\n   \"rawdata\" : {\n      \"appid\" : \"app-1\",\n"
              "      \"percent\" : 100\n   },\n   \"result\" : {\n      \"code\" : 0,\n"
              "      \"errmsg\" : \"done\"\n   }\n}\n");
}

TEST_F(LiteAppModuleTest, eventsAndRequestsBeforeInitGoNowhereAndASecondInitTakesOver)
{
    ov::liteapp::EventNotifier::instance().notify("sync_user_apps", 0, "ok", Json::Value());
    // False means that no handler took the request; after an init the same call returns true.
    EXPECT_FALSE(ov::liteapp::Proxy::instance()->forward_request("{}", 2, "p", 1));
    initModule();
    RecordingHandler second;
    module->init(root().c_str(), &second, "", 0, 0, "", false);
    ov::liteapp::EventNotifier::instance().notify("sync_user_apps", 0, "ok", Json::Value());
    ov::liteapp::Proxy::instance()->forward_request("{}", 2, "p", 1);
    // Covers two cases at once: what was sent before init was not kept for later delivery, and the
    // first handler is no longer called after the second init.
    EXPECT_TRUE(handler.events().empty());
    EXPECT_TRUE(handler.requests().empty());
    EXPECT_EQ(second.events().size(), 1u);
    EXPECT_EQ(second.requests().size(), 1u);
}

TEST_F(LiteAppModuleTest, partsAreOneObjectEachFromManyThreads)
{
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::set<const void*> proxies, platforms, reports;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            // The getters run outside the lock so that the threads can really overlap in them; the
            // mutex guards only the sets.
            const void* p = module->proxy();
            const void* m = module->platform_manager();
            const void* r = module->report_manager();
            std::lock_guard<std::mutex> lock(mutex);
            proxies.insert(p);
            platforms.insert(m);
            reports.insert(r);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(proxies.size(), 1u);
    EXPECT_EQ(platforms.size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    // Four null pointers would also make a set of size one, so the size check needs this one
    // beside it.
    EXPECT_NE(*proxies.begin(), nullptr);
}

TEST_F(LiteAppModuleTest, concurrentFirstRequestsForAnAppShareOneManager)
{
    initModule();
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::set<const void*> managers;
    for (int i = 0; i < 8; ++i) {
        // The loop counter is captured by value because it changes while the threads run.
        threads.emplace_back([&, i] {
            // All eight threads ask for "race" and each also asks for a name of its own, app0 to
            // app7, so lookups of one shared entry mix with the creation of others.
            const void* first = module->platform_manager()->app("race");
            const void* other = module->platform_manager()->app(("app" + std::to_string(i)).c_str());
            std::lock_guard<std::mutex> lock(mutex);
            managers.insert(first);
            EXPECT_NE(first, other);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(managers.size(), 1u);
}

} // namespace
} // namespace lite_app_module_test
