#pragma once

namespace ov {

class ITask;

// Runs the task on a thread of the shared I/O pool; the task is kept alive
// (one reference) until its run has returned.
void post_task_to_shared_pool(ITask* task);

// Runs the task on a detached thread of its own, keeping it alive likewise.
void run_task_detached(ITask* task);

} // namespace ov
