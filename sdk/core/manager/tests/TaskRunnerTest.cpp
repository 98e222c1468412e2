/*
 * Runs the same checks against both ways of launching a task, the shared pool and the detached
 * thread, by passing the launching function as the test parameter. Each test keeps a Record on its
 * stack and gives a RecordingTask a pointer to it; the task writes to it from the runner's thread
 * and fulfils the promise in its destructor. The tests wait on that future before they read the
 * other fields, so the reads come after the task's last write.
 */
#include "sdk/core/manager/task_runner.h"

#include "base/shared/shared_object.h"
#include "sdk/core/manager/itask.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace task_runner_test {
namespace {

// What a task saw; owned by the test, written by the task.
struct Record {
    std::thread::id ranOn;
    // -1 cannot be mistaken for a real count, so a task that was never run shows up.
    int countWhileRunning = -1;
    int runs = 0;
    int runsAtDestruction = -1;
    std::promise<void> destroyed;
};

class RecordingTask : public kqwf::SharedObjectT<ov::ITask> {
public:
    explicit RecordingTask(Record* record) : m_record(record) {}
    ~RecordingTask() override
    {
        // The promise comes last: once it is fulfilled, the test may read the record and leave.
        m_record->runsAtDestruction = m_record->runs;
        m_record->destroyed.set_value();
    }

    int run() override
    {
        m_record->ranOn = std::this_thread::get_id();
        m_record->countWhileRunning = use_count();
        ++m_record->runs;
        return 7;
    }

private:
    Record* m_record;
};

using Runner = void (*)(ov::ITask*);

class TaskRunnerTest : public ::testing::TestWithParam<Runner> {};

TEST_P(TaskRunnerTest, taskAtCountZeroRunsOnceElsewhereAndIsDestroyedAfterItsRun)
{
    Record record;
    auto* task = new RecordingTask(&record);
    // Nobody owns the task yet, so the runner has to take a reference itself and its release
    // destroys the task.
    ASSERT_EQ(task->use_count(), 0);
    GetParam()(task);
    ASSERT_EQ(record.destroyed.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))),
              std::future_status::ready);
    EXPECT_EQ(record.runs, 1);
    EXPECT_EQ(record.runsAtDestruction, 1);
    EXPECT_EQ(record.countWhileRunning, 1) << "the runner's own reference";
    EXPECT_NE(record.ranOn, std::this_thread::get_id());
}

TEST_P(TaskRunnerTest, callerReferenceOutlivesTheRun)
{
    Record record;
    auto* task = new RecordingTask(&record);
    // With this reference either side may release last; the task must survive until both have.
    task->add_ref();
    GetParam()(task);
    task->release(); // the caller lets go at once; the runner still holds one
    ASSERT_EQ(record.destroyed.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))),
              std::future_status::ready);
    EXPECT_EQ(record.runs, 1);
}

TEST_P(TaskRunnerTest, nullTaskIsIgnoredAndLaterTasksStillRun)
{
    GetParam()(nullptr);
    Record record;
    GetParam()(new RecordingTask(&record));
    ASSERT_EQ(record.destroyed.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))),
              std::future_status::ready);
    EXPECT_EQ(record.runs, 1);
}

INSTANTIATE_TEST_SUITE_P(TaskRunnerTest, TaskRunnerTest,
                         ::testing::Values(&ov::post_task_to_shared_pool, &ov::run_task_detached),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "sharedPool" : "detached");
                         });

TEST(TaskRunnerTest, sharedPoolSpreadsTasksOverItsThreads)
{
    Record first;
    Record second;
    ov::post_task_to_shared_pool(new RecordingTask(&first));
    ov::post_task_to_shared_pool(new RecordingTask(&second));
    ASSERT_EQ(first.destroyed.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))),
              std::future_status::ready);
    ASSERT_EQ(second.destroyed.get_future().wait_for(ovtest::scaled(std::chrono::seconds(5))),
              std::future_status::ready);
    // hardware_concurrency() may give 0 when the number is unknown; nothing is expected of the
    // threads then.
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_NE(first.ranOn, second.ranOn) << "round-robin hands out another context";
    }
}

} // namespace
} // namespace task_runner_test
