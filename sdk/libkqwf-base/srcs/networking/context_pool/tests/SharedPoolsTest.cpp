/*
 * Checks the pool size formula and the two process-wide pools. The pools outlive each test, so the
 * tests neither stop nor join them.
 */
#include "networking/context_pool/shared_pools.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <future>
#include <thread>

namespace shared_pools_test {
namespace {

struct SizeCase {
    unsigned hardware;
    unsigned contexts;
};

class SharedPoolsSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SharedPoolsSizeTest, twoContextsPerHardwareThreadPlusOne)
{
    EXPECT_EQ(kqwf::shared_pool_size(GetParam().hardware), GetParam().contexts);
}

// Covers the fallback of one context for an unknown count of 0, then 2 * n + 1: 4 hardware threads
// give 9 contexts.
INSTANTIATE_TEST_SUITE_P(SharedPoolsTest, SharedPoolsSizeTest,
                         ::testing::Values(SizeCase{0, 1}, SizeCase{1, 3}, SizeCase{4, 9}, SizeCase{16, 33}));

TEST(SharedPoolsTest, sharedPoolIsCreatedOnceStartedAndSized)
{
    kqwf::ContextPool* first = nullptr;
    kqwf::ContextPool* second = nullptr;
    // Two threads may make the first call at the same time; both must get the one pool.
    std::thread a([&] { first = kqwf::shared_io_pool(); });
    std::thread b([&] { second = kqwf::shared_io_pool(); });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->size(), kqwf::shared_pool_size(std::thread::hardware_concurrency()));

    std::promise<std::thread::id> ran;
    asio::post(first->get_one_context(), [&] { ran.set_value(std::this_thread::get_id()); });
    auto result = ran.get_future();
    ASSERT_EQ(result.wait_for(ovtest::scaled(std::chrono::seconds(5))), std::future_status::ready);
    // A thread id other than the caller's shows that the pool was already running.
    EXPECT_NE(result.get(), std::this_thread::get_id());
}

TEST(SharedPoolsTest, downloadPoolHasOneContextAndIsNotStarted)
{
    kqwf::ContextPool& pool = kqwf::download_pool();
    EXPECT_EQ(&pool, &kqwf::download_pool());
    EXPECT_EQ(pool.size(), 1u);
    std::atomic<bool> ran{false};
    asio::post(pool.get_one_context(), [&] { ran = true; });
    // poll_one() runs one ready handler on the calling thread and returns how many it ran, so 1
    // means no pool thread had taken the job.
    EXPECT_EQ(pool.get_one_context().poll_one(), 1u) << "the job waited for a thread that was never started";
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace shared_pools_test
