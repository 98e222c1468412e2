/*
 * Drives the module singleton's cache calls against a database in a temporary directory and checks
 * both the values they return and the rows they leave behind. Each test starts on a new database,
 * writes through the module and mostly reads back over a separate connection while the cache lock
 * is held. The module outlives the tests, so its open database and template text carry over until
 * a later call replaces them.
 */
#include "sdk/litework/cache/lw_database.h"
#include "sdk/litework/module_impl.h"

#include "base/clock/clock.h"
#include "base/number/number_convert.h"
#include "sdk/litework/tests/LwCacheRows.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lite_work_cache_test {
namespace {

using ov::litework::CLWDatabase;
using ov::litework::ModuleImpl;

namespace {

// The module's cache operations on a fresh lw.db3 per test, read back through a
// second connection between lock_db and unlock_db, as the core reads it.
class LiteWorkCacheTest : public ::testing::Test {
protected:
    void SetUp() override { module.open_db(path().c_str()); }

    std::string path() const { return dir.file("lw.db3"); }

    // Read between lock_db and unlock_db, as the core reads the cache.
    std::vector<std::string> rows(const std::string& sql, int columns)
    {
        // Takes the cache lock itself, so a caller must not hold it already: the lock is a plain
        // std::mutex, which one thread cannot take twice.
        module.lock_db();
        std::vector<std::string> result = lwtest::cacheRows(path(), sql, columns);
        module.unlock_db();
        return result;
    }

    std::vector<std::string> attributes()
    {
        // Each row comes back as one string with its columns joined by '|'. A first pin of 10
        // reads 10|1000|10|0|1||0: attrid 1000, value 1, an empty strval between the two bars,
        // ctime 0. mtime is left out because it differs from run to run.
        return rows("select cateid, attrid, masterid, slaveid, value, strval, ctime from attributes "
                    "order by masterid, attrid",
                    7);
    }

    ovtest::TempDir dir;
    ModuleImpl& module = *ModuleImpl::instance();
};

TEST_F(LiteWorkCacheTest, openingMakesTheTablesOfANewFile)
{
    EXPECT_TRUE(ovtest::fileExists(path()));
    EXPECT_TRUE(module.table_exists("table", "work"));
    EXPECT_TRUE(module.table_exists("table", "setting"));
    EXPECT_TRUE(module.table_exists("index", "unique_key"));
    EXPECT_FALSE(module.table_exists("view", "log_auth_view"));

    module.lock_db(); // statements of the holder of the lock run without taking it again
    module.execute_sql("create view log_auth_view as select workid from work");
    module.unlock_db();
    EXPECT_TRUE(module.table_exists("view", "log_auth_view"));
    module.open_db(path().c_str());
    EXPECT_TRUE(module.table_exists("view", "log_auth_view")) << "a stamped file is used as it is";
}

TEST_F(LiteWorkCacheTest, pinsCountUpAcrossOpensAndAnUnpinStoresMinusOne)
{
    EXPECT_EQ(module.local_top_value(10, true), 1);
    EXPECT_EQ(module.local_top(11, true), 2);
    // The counter is kept in the database, so the next pin continues with 3 after this reopening.
    // Unpinning 11 then overwrites its value 2 with -1 and leaves the row in place.
    module.open_db(path().c_str());
    EXPECT_EQ(module.local_top_value(12, true), 3);
    EXPECT_EQ(module.local_top_value(11, false), -1);
    EXPECT_EQ(attributes(), (std::vector<std::string>{"10|1000|10|0|1||0", "11|1000|11|0|-1||0",
                                                      "12|1000|12|0|3||0"}));
}

TEST_F(LiteWorkCacheTest, setAttributeReplacesOneRowStampedNow)
{
    const int64_t before = static_cast<int64_t>(kqwf::tick_count_ms());
    module.set_attribute(3, 401, 3, 20, 0, "");
    module.set_attribute(3, 401, 3, 20, 5, "read");
    EXPECT_EQ(attributes(), std::vector<std::string>{"3|401|3|20|5|read|0"});

    const std::vector<std::string> mtimes = rows("select mtime from attributes", 1);
    ASSERT_EQ(mtimes.size(), 1u);
    const int64_t mtime = kqwf::string_to_int64(mtimes[0].c_str());
    EXPECT_GE(mtime, before);
    EXPECT_LE(mtime, static_cast<int64_t>(kqwf::tick_count_ms()));
}

TEST_F(LiteWorkCacheTest, pinsFromManyThreadsEachGetTheirOwnNumber)
{
    const int threads = 4;
    const int pins = 10;
    std::vector<std::vector<int64_t>> handed(threads);
    std::vector<std::thread> pinners;
    for (int t = 0; t < threads; ++t) {
        pinners.emplace_back([&, t] {
            for (int i = 0; i < pins; ++i) {
                // Each thread appends to its own list, sized beforehand, so the lists need no
                // lock. The ids differ too (thread 2, pin 3 uses 2003), which gives each pin its
                // own row.
                handed[t].push_back(module.local_top_value(t * 1000 + i, true));
            }
        });
    }
    // A reader holding the lock meanwhile sees the rows of whole pins only.
    for (int i = 0; i < 10; ++i) {
        module.lock_db();
        const std::vector<std::string> counter =
            lwtest::cacheRows(path(), "select val from setting where name='localtopval'", 1);
        const std::vector<std::string> pinned =
            lwtest::cacheRows(path(), "select count(*) from attributes where attrid=1000", 1);
        module.unlock_db();
        // Both queries ran under one hold of the lock; with a release between them a pin could
        // slip in and make the numbers differ. Before the first pin the counter has no row while
        // count(*) still yields 0, hence the substitute.
        EXPECT_EQ(counter.empty() ? "0" : counter[0], pinned.at(0));
    }
    for (std::thread& pinner : pinners) {
        pinner.join();
    }
    std::set<int64_t> numbers;
    for (const std::vector<int64_t>& list : handed) {
        numbers.insert(list.begin(), list.end());
    }
    // 40 distinct numbers with 1 as the lowest and 40 as the highest leave no room for a gap or a
    // repeat.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(threads * pins));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), threads * pins);
}

TEST_F(LiteWorkCacheTest, theCacheLockIsTheDatabasesOwnMutex)
{
    std::mutex& mutex = CLWDatabase::instance().mutex();
    module.lock_db();
    EXPECT_FALSE(mutex.try_lock()) << "held by lock_db";
    module.unlock_db();
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST_F(LiteWorkCacheTest, openingLoadsStoredTemplatesAndKeepsThemOverAnEmptyText)
{
    const std::string stored = "[{\"tplid\":3,\"name\":\"daily\"}]";
    module.lock_db();
    CLWDatabase::instance().set_setting("log_templates", stored);
    module.unlock_db();

    // The row was written past the module's own text, so it takes this reopening to load it. A
    // null or empty argument then just reads the text, while "[]" further down replaces it.
    module.open_db(path().c_str());
    EXPECT_STREQ(module.log_templates(nullptr), stored.c_str());
    EXPECT_STREQ(module.log_templates(""), stored.c_str());

    ovtest::TempDir other;
    module.open_db(other.file("lw.db3").c_str());
    EXPECT_STREQ(module.log_templates(nullptr), stored.c_str()) << "a file without templates keeps the text";

    const char* old = module.log_templates(nullptr);
    EXPECT_STREQ(module.log_templates("[]"), "[]");
    EXPECT_EQ(std::string(old), stored) << "a text handed out stays readable after a replacement";
}

TEST_F(LiteWorkCacheTest, anotherAccountsFileReplacesTheOpenOne)
{
    module.local_top_value(10, true);
    ovtest::TempDir other;
    module.open_db(other.file("lw.db3").c_str());
    // The first database's counter already stands at 1, so a counter shared between the two would
    // give 2 here.
    EXPECT_EQ(module.local_top_value(20, true), 1) << "pins of the other file are not seen";
    EXPECT_EQ(CLWDatabase::instance().path(), other.file("lw.db3"));
}

} // namespace

} // namespace
} // namespace lite_work_cache_test
