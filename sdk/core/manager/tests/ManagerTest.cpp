/*
 * Exercises the process-wide manager: module lookup, log set-up in temporary folders and the end
 * of the thread pools. The tests share one manager and its log outputs, so those that log to files
 * finish with init on a null folder. Tests that stop pools do so in the child process of a death
 * test, because a joined pool would be lost to the tests after it; the child reports through its
 * exit code.
 */
#include "sdk/core/manager/imanager.h"

#include "networking/context_pool/shared_pools.h"
#include "sdk/ft/module_impl.h"
#include "sdk/liteapp/module_impl.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_state.h"

#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/asyncnet/Polling.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <future>
#include <set>
#include <thread>

namespace manager_test {
namespace {

// The folder must exist, since readdir cannot take the null that opendir gives otherwise. Names
// that begin with a dot are skipped, which leaves out "." and ".." but hidden files too.
int entries_in(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) {
        count += entry->d_name[0] != '.';
    }
    closedir(dir);
    return count;
}

// The table of cases is built before the tests run, so it holds these marks, and expected_module
// turns them into pointers during the test.
enum class Expected { None, LiteApp, LiteWork, Ft };

struct LookupCase {
    const char* name;
    const char* module_name;
    Expected expected;
};

// Takes the pointers from the modules themselves and not from module(), so the expected value does
// not come from the lookup under test.
IModule* expected_module(Expected which)
{
    switch (which) {
    case Expected::LiteApp:
        return global_liteapp;
    case Expected::LiteWork:
        return global_litework;
    case Expected::Ft:
        return ov::ft::ModuleImpl::instance();
    case Expected::None:
        break;
    }
    return nullptr;
}

class ManagerLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ManagerLookupTest, findsTheModuleWhoseKeyBeginsTheName)
{
    EXPECT_EQ(manager()->module(GetParam().module_name), expected_module(GetParam().expected));
}

// Capitals and tails are accepted: "LiteApp.v2" equals "liteapp" in the 7 characters compared.
// "litewor" is one short of the 8 that "litework" needs and finds nothing.
INSTANTIATE_TEST_SUITE_P(ManagerTest, ManagerLookupTest,
                         ::testing::Values(LookupCase{"liteapp", "liteapp", Expected::LiteApp},
                                           LookupCase{"liteappAnyTail", "LiteApp.v2", Expected::LiteApp},
                                           LookupCase{"liteworkCapitals", "LITEWORK", Expected::LiteWork},
                                           LookupCase{"liteworkMixed", "LiteWork", Expected::LiteWork},
                                           LookupCase{"ft", "ft", Expected::Ft},
                                           LookupCase{"ftThreeLetters", "ftx", Expected::Ft},
                                           LookupCase{"ftCapitals", "FT", Expected::Ft},
                                           LookupCase{"liteOnly", "lite", Expected::None},
                                           LookupCase{"liteworShort", "litewor", Expected::None},
                                           LookupCase{"fOnly", "f", Expected::None},
                                           LookupCase{"empty", "", Expected::None},
                                           LookupCase{"other", "p2ptunnel", Expected::None},
                                           LookupCase{"null", nullptr, Expected::None}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OutputCase {
    const char* logger;
    const char* file;
};

// Every registered logger writes to its own file; any other name to the root file.
class ManagerInitTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ManagerInitTest, loggerWritesToItsFileInTheFolder)
{
    ovtest::TempDir dir;
    manager()->init(dir.path().c_str(), 7);
    manager()->log()->info(GetParam().logger, "line for %s", GetParam().logger);
    // The file is read while the logger is still set up, so the line must have been written out by
    // the time info returns.
    const std::string text = ovtest::readFile(dir.file(GetParam().file));
    EXPECT_NE(text.find(std::string("[INFO] - line for ") + GetParam().logger + "\r\n"), std::string::npos)
        << text;
    // A count of one shows that the line did not go to the root file as well, and that the unused
    // outputs made no files.
    EXPECT_EQ(entries_in(dir.path()), 1) << "only the file of this logger";
    // Sends the output back to the console before dir goes out of scope, so that later tests do
    // not log into its folder.
    manager()->init(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ManagerTest, ManagerInitTest,
    ::testing::Values(OutputCase{"unregistered", "ovsdk.log"}, OutputCase{"common", "ovsdk.log"},
                      OutputCase{"core-sqlite", "core-sqlite.log"}, OutputCase{"ft", "ft.log"},
                      OutputCase{"topic", "topic.log"}, OutputCase{"schedule", "schedule.log"},
                      OutputCase{"affair", "affair.log"}, OutputCase{"openssl", "openssl.log"},
                      OutputCase{"litework", "litework.log"}, OutputCase{"liteapp", "liteapp.log"},
                      OutputCase{"jni", "jni.log"}, OutputCase{"OrvanCore", "OrvanCore.log"},
                      OutputCase{"OrvanUI", "OrvanUI.log"}, OutputCase{"Orvan-sqlite", "Orvan-sqlite.log"}),
    [](const auto& info) {
        std::string name = info.param.logger;
        for (char& c : name) {
            // GoogleTest allows only letters, digits and underscores here, so "core-sqlite"
            // becomes "core_sqlite". The cast matters because isalnum is undefined for negative
            // values.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(ManagerTest, concurrentFirstCallsGiveOneManager)
{
    ov::IManager* first = nullptr;
    ov::IManager* second = nullptr;
    // Each thread writes a variable of its own, and both are joined before the comparison, so the
    // reads do not race.
    std::thread a([&] { first = manager(); });
    std::thread b([&] { second = manager(); });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager(), first);
    EXPECT_EQ(first->log(), manager()->log());
    first->noop();
}

TEST(ManagerTest, modulesCarryTheirVersions)
{
    IModule* liteapp = manager()->module("liteapp");
    IModule* litework = manager()->module("litework");
    IModule* ft = manager()->module("ft");
    // This check is fatal because the pointers are dereferenced below.
    ASSERT_TRUE(liteapp && litework && ft);
    EXPECT_EQ(liteapp->version(), 1);
    EXPECT_EQ(liteapp->min_version(), 1);
    EXPECT_EQ(litework->version(), 1);
    EXPECT_EQ(litework->min_version(), 0);
    EXPECT_EQ(ft->version(), 5);
    EXPECT_EQ(ft->min_version(), 5);
    EXPECT_STREQ(global_liteapp->platform_version(), "1.1");
    EXPECT_EQ(ov::liteapp::ModuleImpl::instance()->use_count(), 1)
        << "the creation reference, never released";
}

TEST(ManagerTest, initWithoutFolderSendsEveryLevelToTheConsoleOnly)
{
    ovtest::TempDir dir;
    const std::string missing = dir.file("missing");
    // Three ways to have no folder: a path that does not exist, an empty text and null. The cast
    // gives null the same type as the others, without which the list's type could not be deduced.
    for (const char* folder : {missing.c_str(), "", static_cast<const char*>(nullptr)}) {
        // Level 3 would let only errors through, so the other three lines prove that the console
        // ignores it.
        manager()->init(folder, 3);
        ovtest::StdoutCapture console;
        manager()->log()->error("ft", "e%d", 1);
        manager()->log()->warn("OrvanCore", "w%d", 2);
        manager()->log()->info("core-sqlite", "i%d", 3);
        manager()->log()->debug("anything", "d%d", 4);
        const std::string text = console.take();
        EXPECT_NE(text.find("[ERROR] - e1\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[WARN] - w2\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[INFO] - i3\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("[DEBUG] - d4\r\n"), std::string::npos)
            << "console at level 7 whatever was asked";
    }
    EXPECT_EQ(entries_in(dir.path()), 0);
}

TEST(ManagerTest, initOpensNoFileBeforeTheFirstMessage)
{
    ovtest::TempDir dir;
    manager()->init(dir.path().c_str(), 6);
    EXPECT_EQ(entries_in(dir.path()), 0);
    ovtest::StdoutCapture console;
    // Debug is level 7 and the limit is 6, so this message is dropped and must not create the file
    // either; the warning below does.
    manager()->log()->debug("ft", "%s", "above the level");
    EXPECT_EQ(entries_in(dir.path()), 0);
    manager()->log()->warn("ft", "%s", "kept");
    EXPECT_EQ(entries_in(dir.path()), 1);
    EXPECT_EQ(console.take(), "") << "file outputs write nothing to the console";
    manager()->init(nullptr, 0);
}

TEST(ManagerTest, initAgainReplacesTheOutputs)
{
    ovtest::TempDir first;
    ovtest::TempDir second;
    manager()->init(first.path().c_str(), 7);
    manager()->log()->info("topic", "%s", "one");
    manager()->init(second.path().c_str(), 7);
    manager()->log()->info("topic", "%s", "two");
    // "two" in the first folder would mean that the old output was still in use after the second
    // init.
    EXPECT_EQ(ovtest::readFile(first.file("topic.log")).find("two"), std::string::npos);
    EXPECT_NE(ovtest::readFile(second.file("topic.log")).find("two"), std::string::npos);
    manager()->init(nullptr, 0);
}

TEST(ManagerTest, stopWithoutTasksCreatesThenJoinsTheSharedPool)
{
    // In this style the child runs the test binary afresh instead of going on from a fork, so it
    // starts without the threads and pools of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The baseline is taken before stop, which makes the pool's threads count as new. The child
    // exits with 0 only if the pool exists afterwards and none of the new threads is left.
    EXPECT_EXIT(
        {
            const std::set<long> before = ovtest::threadBaseline();
            manager()->stop();
            const bool created = kqwf::shared_io_pool() != nullptr;
            std::exit(created && ovtest::threadsStartedSinceAreGone(before) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ManagerTest, stopJoinsEveryPoolThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The number of new threads is compared with the pool's size before stop. Without that, a pool
    // that never started a thread would pass the check for threads that are gone.
    EXPECT_EXIT(
        {
            const std::set<long> before = ovtest::threadBaseline();
            kqwf::ContextPool* pool = kqwf::shared_io_pool();
            const bool started = ovtest::threadsStartedSince(before) == int(pool->size());
            manager()->stop();
            std::exit(started && ovtest::threadsStartedSinceAreGone(before) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ManagerTest, shutdownDrainsLiteWorkThenJoinsItsPoolAndTheDownloadPool)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The shared pool is created before the baseline, so its threads do not count as new, and the
    // job posted at the end proves that shutdown left them running. Setting the in-flight counter
    // to 1 plays a request under way. The helper thread is joined before the last thread check, as
    // it would itself count as a leftover.
    EXPECT_EXIT(
        {
            kqwf::ContextPool* shared = kqwf::shared_io_pool();
            const std::set<long> before = ovtest::threadBaseline();
            kqwf::download_pool().run();
            ov::litework::litework_pool();
            ov::litework::inflight_requests() = 1;
            std::atomic<bool> drained{false};
            std::thread request([&] {
                // The delay gives shutdown time to begin its wait, so that a version that did not
                // wait would return with drained still false.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Set before the counter drops: in the other order shutdown could return between
                // the two lines and read false although it had waited.
                drained = true;
                ov::litework::inflight_requests() = 0;
            });
            manager()->shutdown();
            const bool waited = drained;
            request.join();
            const bool joined = ovtest::threadsStartedSinceAreGone(before);
            std::promise<void> ran;
            asio::post(shared->get_one_context(), [&] { ran.set_value(); });
            const bool sharedRuns = ran.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))) ==
                                    std::future_status::ready;
            std::exit(waited && joined && sharedRuns ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace manager_test
