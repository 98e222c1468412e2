#include "sdk/core/manager/task_runner.h"

#include "base/log/logger.h"
#include "base/shared/shared_ptr.h"
#include "networking/context_pool/shared_pools.h"
#include "sdk/core/manager/itask.h"

#include <asio/post.hpp>

#include <exception>
#include <thread>

namespace ov {

namespace {

// Runs the task once and drops the reference right after the run, so the
// task may end on this thread.
struct TaskJob {
    kqwf::SharedPtr<ITask> task;
    void operator()()
    {
        task->run();
        task = nullptr;
    }
};

} // namespace

void post_task_to_shared_pool(ITask* task)
{
    if (!task) {
        return;
    }
    TaskJob job{kqwf::SharedPtr<ITask>(task)};
    kqwf::ContextPool* pool = kqwf::shared_io_pool();
    if (!pool) {
        return;
    }
    asio::post(pool->get_one_context(), std::move(job));
}

void run_task_detached(ITask* task)
{
    if (!task) {
        return;
    }
    try {
        std::thread(TaskJob{kqwf::SharedPtr<ITask>(task)}).detach();
    } catch (const std::exception& error) {
        kqwf::log::root_logger()->log(kqwf::log::LV_ERROR, "run_task_detached: no thread: %s", error.what());
    }
}

} // namespace ov
