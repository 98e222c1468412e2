#include "sdk/core/manager/task_runner.h"

#include "base/log/logger.h"
#include "networking/context_pool/shared_pools.h"
#include "sdk/core/manager/itask.h"

#include <asio/post.hpp>

#include <exception>
#include <thread>

namespace ov {

namespace {

// Holds the one reference taken for the run and drops it right after the run,
// so the task may end on this thread. Moved, never copied: a copy would raise
// the count while the task runs. A job dropped unrun releases the task.
class TaskJob {
public:
    explicit TaskJob(ITask* task) : m_task(task) { m_task->add_ref(); }
    TaskJob(TaskJob&& other) noexcept : m_task(other.m_task) { other.m_task = nullptr; }
    TaskJob(const TaskJob&) = delete;
    TaskJob& operator=(const TaskJob&) = delete;
    TaskJob& operator=(TaskJob&&) = delete;
    ~TaskJob() { release(); }

    void operator()()
    {
        m_task->run();
        release();
    }

private:
    void release()
    {
        ITask* task = m_task;
        m_task = nullptr;
        if (task) {
            task->release();
        }
    }

    ITask* m_task;
};

} // namespace

void post_task_to_shared_pool(ITask* task)
{
    kqwf::ContextPool* pool = kqwf::shared_io_pool();
    if (pool) {
        post_task_to_pool(*pool, task);
    }
}

bool post_task_to_pool(kqwf::ContextPool& pool, ITask* task)
{
    if (!task) {
        return false;
    }
    asio::post(pool.get_one_context(), TaskJob(task));
    return true;
}

void run_task_detached(ITask* task)
{
    if (!task) {
        return;
    }
    try {
        std::thread(TaskJob(task)).detach();
    } catch (const std::exception& error) {
        kqwf::log::root_logger()->log(kqwf::log::LV_ERROR, "run_task_detached: no thread: %s", error.what());
    }
}

} // namespace ov
