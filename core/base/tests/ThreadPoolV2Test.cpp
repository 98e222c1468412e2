/*
 * Checks the pool's contract on real threads: the allowed thread count, queue order, idle waiting,
 * and one release per task whether it ran, threw, was cleared or came too late. Tasks write what
 * happens to them into a Journal under its mutex, and the test thread waits on the same condition
 * variable. A gate in the Journal holds tasks inside Run, which lets a test pin down the worker
 * while it fills, clears or stops the queue. Tests that shut down explicitly call Stop before
 * Join.
 */
#include "core/base/ThreadPoolV2.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/base/ThreadTask.h"
#include "testing/TestTime.h"
#include "testing/ThreadState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace thread_pool_v2_test {

namespace {

using namespace std::chrono_literals;

// What the tasks of one test did, shared between them and the test.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> ran;
    int released = 0;
    int running = 0;
    bool gateOpen = false;

    // The predicate runs with the mutex held, so it may read the fields directly but must not lock
    // the mutex itself. The result is the predicate's last value, false once the scaled five
    // seconds are over.
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, ovtest::scaled(5s), done);
    }
    // The gate is not closed again, so gated tasks that start later pass straight through.
    void openGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }
};

class RecordingTask : public ThreadTask {
public:
    RecordingTask(Journal& journal, int id, bool waitAtGate = false)
        : m_journal(journal), m_id(id), m_waitAtGate(waitAtGate)
    {}

    bool Run() override
    {
        std::unique_lock<std::mutex> lock(m_journal.mutex);
        m_journal.ran.push_back(m_id);
        ++m_journal.running;
        m_journal.changed.notify_all();
        // Waiting gives up the mutex, so other tasks can enter Run and raise running while this
        // one is held. The time limit lets the worker go on if a failed test never opens the gate.
        if (m_waitAtGate)
            m_journal.changed.wait_for(lock, ovtest::scaled(5s), [this] { return m_journal.gateOpen; });
        --m_journal.running;
        return true;
    }
    void Release() override
    {
        {
            std::lock_guard<std::mutex> lock(m_journal.mutex);
            ++m_journal.released;
            // Notified while the mutex is still held: once the test sees the count it may leave
            // and destroy the journal, and nothing after this block touches it.
            m_journal.changed.notify_all();
        }
        delete this;
    }

private:
    Journal& m_journal;
    int m_id;
    bool m_waitAtGate;
};

// Meets a damaged store: the storage layer raises its fatal error out of Run.
class DamagedStoreTask : public RecordingTask {
public:
    using RecordingTask::RecordingTask;
    bool Run() override
    {
        // The base class records the id first, so the journal shows that the task ran although Run
        // is left by an exception.
        RecordingTask::Run();
        throw ModuleDBFatalError("code=11, message=database disk image is malformed");
    }
};

class ThreadPoolV2CountTest : public ::testing::TestWithParam<int> {};

TEST_P(ThreadPoolV2CountTest, rejectsThreadCountOutsideOneToFifty)
{
    EXPECT_THROW(ThreadPoolV2 pool(GetParam()), const char*);
}

// 0 and 51 are the nearest values outside the range, which would reveal a bound that is off by
// one.
INSTANTIATE_TEST_SUITE_P(ThreadPoolV2Test, ThreadPoolV2CountTest, ::testing::Values(-1, 0, 51, 1000));

TEST(ThreadPoolV2Test, fiftyThreadsRunFiftyTasksAtOnce)
{
    Journal journal;
    ThreadPoolV2 pool(50);
    for (int i = 0; i < 50; ++i)
        pool.AddTask(new RecordingTask(journal, i, true));
    // Every task blocks at the gate, so all 50 can only be running on 50 threads.
    EXPECT_TRUE(journal.waitFor([&] { return journal.running == 50; }));
    journal.openGate();
    EXPECT_TRUE(journal.waitFor([&] { return journal.released == 50; }));
    pool.Stop();
    pool.Join();
}

TEST(ThreadPoolV2Test, runsTasksInQueueOrderAndReleasesEachOnce)
{
    Journal journal;
    // With a single worker the order of ran is the order of the queue; several workers could
    // record tasks in another order.
    ThreadPoolV2 pool(1);
    for (int i = 0; i < 20; ++i)
        pool.AddTask(new RecordingTask(journal, i));
    // Waits for the releases before Stop, because tasks still queued at shutdown would be released
    // without running.
    ASSERT_TRUE(journal.waitFor([&] { return journal.released == 20; }));
    pool.Stop();
    pool.Join();
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(journal.ran, expected);
    EXPECT_EQ(journal.released, 20);
}

TEST(ThreadPoolV2Test, taskThatMeetsADamagedStoreIsReleasedAndTheWorkerGoesOn)
{
    Journal journal;
    ThreadPoolV2 pool(1);
    pool.AddTask(new DamagedStoreTask(journal, 1));
    pool.AddTask(new RecordingTask(journal, 2));
    // The pool has one thread, so the second release shows that the same worker outlived the
    // exception.
    ASSERT_TRUE(journal.waitFor([&] { return journal.released == 2; }));
    pool.Stop();
    pool.Join();
    EXPECT_EQ(journal.ran, (std::vector<int>{1, 2}));
}

TEST(ThreadPoolV2Test, idlePoolPicksUpNewTask)
{
    Journal journal;
    ThreadPoolV2 pool(3);
    std::this_thread::sleep_for(30ms); // workers are now waiting on an empty queue
    pool.AddTask(new RecordingTask(journal, 7));
    EXPECT_TRUE(journal.waitFor([&] { return journal.released == 1; }));
    EXPECT_EQ(journal.ran, std::vector<int>{7});
}

// Records the kernel id of the worker that runs it.
class ThreadIdTask : public ThreadTask {
public:
    explicit ThreadIdTask(std::atomic<pid_t>& tid) : m_tid(tid) {}
    bool Run() override
    {
        m_tid = ovtest::currentThreadId();
        return true;
    }
    void Release() override { delete this; }

private:
    std::atomic<pid_t>& m_tid;
};

// An idle worker waits for work without waking up now and then: an idle
// client costs no processor time in its pool.
TEST(ThreadPoolV2Test, anIdleWorkerSleepsUntilWorkComes)
{
    ThreadPoolV2 pool(1);
    std::atomic<pid_t> worker{0};
    pool.AddTask(new ThreadIdTask(worker));
    // The id alone is not enough: the worker must also have gone back to waiting, or its own way
    // to sleep would count as a switch after the baseline is taken.
    ASSERT_TRUE(ovtest::eventually([&] { return worker != 0 && ovtest::waitsOnLock(worker); }));
    const long before = ovtest::voluntarySwitches(worker);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(before, ovtest::voluntarySwitches(worker)) << "the idle worker woke up";

    Journal journal;
    // Shows that the worker was asleep and not stuck: work arriving after the long idle time must
    // still wake it.
    pool.AddTask(new RecordingTask(journal, 1));
    EXPECT_TRUE(journal.waitFor([&] { return journal.released == 1; }));
}

TEST(ThreadPoolV2Test, taskAddedAfterStopIsReleasedAtOnceWithoutRunning)
{
    Journal journal;
    ThreadPoolV2 pool(2);
    pool.Stop();
    EXPECT_TRUE(pool.IsStopped());
    pool.AddTask(new RecordingTask(journal, 1));
    // Read right after AddTask, with no waiting, so the release has to happen before that call
    // returns.
    EXPECT_EQ(journal.released, 1);
    pool.Join();
    EXPECT_TRUE(journal.ran.empty());
}

// Counts its runs and releases; cheap enough to be added in a tight loop.
class CountingTask : public ThreadTask {
public:
    // The counter is atomic because both the worker and the adding threads may release tasks.
    explicit CountingTask(std::atomic<int>& released) : m_released(released) {}
    bool Run() override { return true; }
    void Release() override
    {
        ++m_released;
        delete this;
    }

private:
    std::atomic<int>& m_released;
};

TEST(ThreadPoolV2Test, taskAddedWhileStoppingIsRunOrReleasedByTheTimeJoinReturns)
{
    // Adders enough to outnumber a small machine's cores, so that some are
    // paused between their stop check and the queue while Stop and Join run.
    const int adders = 4;
    for (int round = 0; round < 30; ++round) {
        std::atomic<int> added{0};
        std::atomic<int> released{0};
        std::atomic<bool> adding{true};
        ThreadPoolV2 pool(1);
        std::vector<std::thread> threads;
        for (int i = 0; i < adders; ++i) {
            threads.emplace_back([&] {
                // The adders keep going until after Join has returned, so tasks arrive before,
                // during and after the shutdown.
                while (adding) {
                    pool.AddTask(new CountingTask(released));
                    ++added;
                }
            });
        }
        // Stop must meet adders that are already busy, hence the wait for 100 additions.
        while (added < 100)
            std::this_thread::yield();
        pool.Stop();
        pool.Join();
        adding = false;
        for (std::thread& t : threads)
            t.join();
        // Compared after the adders are joined, when neither counter can change any more; a lost
        // task would leave released below added.
        ASSERT_EQ(released.load(), added.load()) << "round " << round;
    }
}

TEST(ThreadPoolV2Test, joinReleasesQueuedTasksWithoutRunningThem)
{
    Journal journal;
    ThreadPoolV2 pool(1);
    pool.AddTask(new RecordingTask(journal, 0, true));
    // Once task 0 stands at the gate the only worker is taken, so tasks 1 to 3 are certain to stay
    // queued.
    ASSERT_TRUE(journal.waitFor([&] { return journal.running == 1; }));
    for (int i = 1; i <= 3; ++i)
        pool.AddTask(new RecordingTask(journal, i));
    // Stop has to come before the gate opens; otherwise the worker could finish task 0 and pick up
    // task 1.
    pool.Stop();
    journal.openGate();
    pool.Join();
    EXPECT_EQ(journal.ran, std::vector<int>{0});
    EXPECT_EQ(journal.released, 4);
}

TEST(ThreadPoolV2Test, clearTasksReleasesPendingWorkAndPoolKeepsRunning)
{
    Journal journal;
    ThreadPoolV2 pool(1);
    pool.AddTask(new RecordingTask(journal, 0, true));
    ASSERT_TRUE(journal.waitFor([&] { return journal.running == 1; }));
    pool.AddTask(new RecordingTask(journal, 1));
    pool.AddTask(new RecordingTask(journal, 2));
    pool.ClearTasks();
    // The two queued tasks are released by the time ClearTasks returns. Task 0 is not among them
    // because it is still running at the gate.
    EXPECT_EQ(journal.released, 2);
    journal.openGate();
    pool.AddTask(new RecordingTask(journal, 3));
    EXPECT_TRUE(journal.waitFor([&] { return journal.released == 4; }));
    EXPECT_EQ(journal.ran, (std::vector<int>{0, 3}));
}

TEST(ThreadPoolV2Test, nullTaskIsIgnored)
{
    ThreadPoolV2 pool(1);
    pool.AddTask(nullptr);
    pool.Stop();
    pool.Join();
    EXPECT_TRUE(pool.IsStopped());
}

TEST(ThreadPoolV2Test, instanceIsOneRunningPool)
{
    Journal journal;
    ThreadPoolV2& pool = ThreadPoolV2::Instance();
    EXPECT_EQ(&pool, &ThreadPoolV2::Instance());
    EXPECT_FALSE(pool.IsStopped());
    pool.AddTask(new RecordingTask(journal, 5));
    // This pool outlives the test while the journal is local, so the test must see the release
    // before it leaves. It does not stop the pool, which is shared across the process.
    EXPECT_TRUE(journal.waitFor([&] { return journal.released == 1; }));
}

} // namespace

} // namespace thread_pool_v2_test
