#include "sdk/litework/module_impl.h"

#include "networking/context_pool/context_pool.h"
#include "sdk/litework/module_state.h"
#include "testing/TestTime.h"
#include "testing/ThreadState.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <atomic>
#include <future>
#include <thread>

namespace lite_work_module_test {
namespace {

using ov::litework::ModuleImpl;

TEST(LiteWorkModuleTest, versionsAndExport)
{
    ModuleImpl* module = ModuleImpl::instance();
    EXPECT_EQ(module, ModuleImpl::instance());
    EXPECT_EQ(global_litework, module);
    EXPECT_EQ(module->version(), 1);
    EXPECT_EQ(module->min_version(), 0);
}

TEST(LiteWorkModuleTest, waitIdleReturnsAtOnceWithNothingInFlight)
{
    ModuleImpl::instance()->wait_idle();
    EXPECT_EQ(ov::litework::inflight_requests().load(), 0);
}

TEST(LiteWorkModuleTest, waitIdleWaitsForTheLastRequestInFlight)
{
    std::atomic<int32_t>& inflight = ov::litework::inflight_requests();
    inflight = 2;
    std::atomic<pid_t> waiterId{0};
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
        waiterId = ovtest::currentThreadId();
        ModuleImpl::instance()->wait_idle();
        finished = true;
    });
    ASSERT_TRUE(ovtest::eventually([&] { return waiterId.load() != 0; }));
    inflight.fetch_sub(1);
    // wait_idle sleeps between its checks: two more sleeps of the waiter
    // enclose a check made after one request remained.
    const long before = ovtest::voluntarySwitches(waiterId);
    EXPECT_TRUE(ovtest::eventually([&] { return finished || ovtest::voluntarySwitches(waiterId) >= before + 2; }));
    EXPECT_FALSE(finished) << "one request is still in flight";
    inflight.fetch_sub(1);
    waiter.join();
    EXPECT_TRUE(finished);
}

TEST(LiteWorkModuleTest, stopThreadsStopsTheModulePoolAfterItsJobs)
{
    kqwf::ContextPool& pool = ov::litework::litework_pool();
    std::promise<std::thread::id> ran;
    asio::post(pool.get_one_context(), [&] { ran.set_value(std::this_thread::get_id()); });
    auto result = ran.get_future();
    ASSERT_EQ(result.wait_for(ovtest::scaled(std::chrono::seconds(5))), std::future_status::ready);
    EXPECT_NE(result.get(), std::this_thread::get_id());

    ModuleImpl::instance()->stop_threads();
    std::atomic<bool> late{false};
    asio::post(pool.get_one_context(), [&] { late = true; });
    ModuleImpl::instance()->stop_threads(); // a second stop has nothing to join
    EXPECT_FALSE(late);

    // The pool is process-wide: start it again for the tests after this one,
    // and let the job queued while it was stopped run before `late` goes.
    pool.get_one_context().restart();
    pool.run();
    std::promise<void> drained;
    asio::post(pool.get_one_context(), [&] { drained.set_value(); });
    ASSERT_EQ(drained.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))),
              std::future_status::ready);
    EXPECT_TRUE(late);
}

} // namespace
} // namespace lite_work_module_test
