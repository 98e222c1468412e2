/*
 * Checks how ContextPool picks contexts, starts threads and shuts down. The selection tests
 * compare context addresses on pools that never run, so no thread timing is involved. The
 * threading tests post jobs and use promises to fix the order of events, then stop and join the
 * pool before it goes out of scope.
 */
#include "networking/context_pool/context_pool.h"

#include "testing/StdoutCapture.h"
#include "testing/TestTime.h"
#include "testing/asyncnet/Polling.h"

#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>

namespace context_pool_test {
namespace {

using kqwf::ContextPool;
using kqwf::net_io_context;

// Posts a job and waits (bounded) for the thread that ran it.
std::thread::id run_on(net_io_context& context)
{
    std::promise<std::thread::id> ran;
    auto result = ran.get_future();
    asio::post(context, [&ran] { ran.set_value(std::this_thread::get_id()); });
    EXPECT_EQ(result.wait_for(ovtest::scaled(std::chrono::seconds(5))), std::future_status::ready);
    return result.get();
}

// Lets `parties` jobs meet; true when all arrived together.
class Meeting {
public:
    // The count includes every expected party; the one that brings it to zero wakes the others.
    explicit Meeting(int parties) : m_left(parties) {}
    bool arrive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_left == 0) {
            m_all.notify_all();
            return true;
        }
        // The predicate ignores spurious wake-ups, and a timeout with parties still absent returns
        // false. The wait releases the mutex, which lets the other party in.
        return m_all.wait_for(lock, ovtest::scaled(std::chrono::seconds(5)), [this] { return m_left == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_all;
    int m_left;
};

TEST(ContextPoolTest, singleContextIsReturnedByBothForms)
{
    ContextPool pool(1);
    net_io_context* first = &pool.get_one_context(true);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(&pool.get_one_context(), first);
        EXPECT_EQ(&pool.get_one_context(false), first);
    }
}

TEST(ContextPoolTest, roundRobinStartsAfterContextZero)
{
    ContextPool pool(3);
    net_io_context* zero = &pool.get_one_context(true);
    net_io_context* picks[4];
    for (auto& pick : picks) {
        pick = &pool.get_one_context();
    }
    // The counter is incremented before it is used, so the picks are 1 % 3, 2 % 3, 3 % 3 and 4 %
    // 3: contexts 1, 2, 0 and 1.
    EXPECT_NE(picks[0], zero);
    EXPECT_NE(picks[1], zero);
    EXPECT_NE(picks[0], picks[1]);
    EXPECT_EQ(picks[2], zero);
    EXPECT_EQ(picks[3], picks[0]);
}

TEST(ContextPoolTest, notFirstSkipsContextZeroAndSharesTheCounter)
{
    ContextPool pool(3);
    net_io_context* zero = &pool.get_one_context(true);
    net_io_context* picks[4];
    for (auto& pick : picks) {
        pick = &pool.get_one_context(false);
        EXPECT_EQ(&pool.get_one_context(true), zero) << "first leaves the sequence alone";
    }
    // Here the index is 1 + counter % 2, so counters 1 to 4 give contexts 2, 1, 2 and 1. A pick
    // with first set does not advance the counter.
    EXPECT_NE(picks[0], zero);
    EXPECT_NE(picks[1], zero);
    EXPECT_NE(picks[0], picks[1]);
    EXPECT_EQ(picks[2], picks[0]);
    EXPECT_EQ(picks[3], picks[1]);

    ContextPool fresh(3);
    net_io_context* two = &fresh.get_one_context(false); // counter 1: context 2
    EXPECT_EQ(&fresh.get_one_context(), two);            // counter 2: 2 % 3
}

TEST(ContextPoolTest, twoContextsSendEverySessionToContextOne)
{
    ContextPool pool(2);
    net_io_context* zero = &pool.get_one_context(true);
    net_io_context* one = &pool.get_one_context(false);
    EXPECT_NE(one, zero);
    // With two contexts the index is 1 + counter % 1, which is 1 for any counter.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(&pool.get_one_context(false), one);
    }
}

TEST(ContextPoolTest, emptyPoolRunsNothingAndAbortsOnPick)
{
    ContextPool pool(0);
    const std::set<long> before = ovtest::threadBaseline();
    ovtest::StdoutCapture console;
    pool.run();
    EXPECT_EQ(console.take(), "");
    EXPECT_EQ(ovtest::threadsStartedSince(before), 0);
    pool.join();
    // The threadsafe style runs the death test in a freshly started process instead of a bare
    // fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(pool.get_one_context(), "");
    EXPECT_DEATH(pool.get_one_context(true), "");
}

TEST(ContextPoolTest, eachContextRunsOnItsOwnThread)
{
    ContextPool pool(3);
    const std::set<long> before = ovtest::threadBaseline();
    pool.run();
    EXPECT_EQ(ovtest::threadsStartedSince(before), 3);
    std::set<std::thread::id> ids;
    // Three consecutive picks reach contexts 1, 2 and 0, so each context gets one job and three
    // distinct thread ids must come back.
    for (int i = 0; i < 3; ++i) {
        ids.insert(run_on(pool.get_one_context()));
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
    pool.stop();
    pool.join();
    EXPECT_TRUE(ovtest::threadsStartedSinceAreGone(before));
}

TEST(ContextPoolTest, secondRunGivesEachContextAnotherThread)
{
    ContextPool pool(1);
    pool.run();
    pool.run();
    // Both jobs go to the only context and each blocks until the other arrives. With a single
    // thread the first job would time out and report false, so two true results show two threads
    // at work.
    Meeting meeting(2);
    std::promise<bool> a;
    std::promise<bool> b;
    asio::post(pool.get_one_context(), [&] { a.set_value(meeting.arrive()); });
    asio::post(pool.get_one_context(), [&] { b.set_value(meeting.arrive()); });
    EXPECT_TRUE(a.get_future().get());
    EXPECT_TRUE(b.get_future().get());
    pool.stop();
    pool.join();
}

TEST(ContextPoolTest, stopSkipsQueuedHandlersAndJoinWaitsForTheRunningOne)
{
    ContextPool pool(1);
    const std::set<long> before = ovtest::threadBaseline();
    pool.run();
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> runningDone{false};
    net_io_context& context = pool.get_one_context();
    // This handler holds the only thread until release is set, which keeps the next job queued
    // while stop() is called.
    asio::post(context, [&] {
        started.set_value();
        release.get_future().wait();
        runningDone = true;
    });
    asio::post(context, [&] { queuedRan = true; });
    // Without this wait, stop() could come before the first handler has begun, and runningDone
    // would stay false.
    started.get_future().wait();
    pool.stop();
    // Must come before join(), which would otherwise wait forever for the blocked handler.
    release.set_value();
    pool.join();
    EXPECT_TRUE(runningDone);
    EXPECT_FALSE(queuedRan);
    EXPECT_TRUE(ovtest::threadsStartedSinceAreGone(before));
    pool.join(); // a second join has nothing left to wait for
}

TEST(ContextPoolTest, threadSurvivesAHandlerThatThrows)
{
    ContextPool pool(1);
    pool.run();
    ovtest::StdoutCapture console;
    asio::post(pool.get_one_context(), [] { throw std::runtime_error("boom"); });
    // This job is queued behind the throwing one on the same context, so it completes only if the
    // thread resumed its loop after the exception.
    const std::thread::id id = run_on(pool.get_one_context());
    EXPECT_NE(id, std::this_thread::get_id());
    pool.stop();
    pool.join();
    EXPECT_NE(console.take().find("boom"), std::string::npos);
}

// Without run() there are no threads to stop or join, so the pool can be destroyed directly after
// construction.
TEST(ContextPoolTest, unstartedPoolIsDestroyedAtOnce)
{
    auto pool = std::make_unique<ContextPool>(4);
    EXPECT_EQ(pool->size(), 4u);
    pool.reset();
}

} // namespace
} // namespace context_pool_test
