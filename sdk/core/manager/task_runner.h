#pragma once

namespace kqwf {
class ContextPool;
}

namespace ov {

class ITask;

// Runs the task on a thread of the shared I/O pool; the task is kept alive
// (one reference) until its run has returned.
void post_task_to_shared_pool(ITask* task);

// The same on one context of the given pool (false for a null task).
bool post_task_to_pool(kqwf::ContextPool& pool, ITask* task);

// Runs the task on a detached thread of its own, keeping it alive likewise.
void run_task_detached(ITask* task);

} // namespace ov
