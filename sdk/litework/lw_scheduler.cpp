/*
 * Chooses the pool for a request and starts its executor there, keeping the request's link to the
 * executor in step with whether a pool took it.
 */
#include "sdk/litework/lw_scheduler.h"

#include "base/log/logger.h"
#include "base/shared/shared_ptr.h"
#include "networking/context_pool/shared_pools.h"
#include "sdk/core/manager/task_runner.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/lw_base_executor.h"
#include "sdk/litework/module_state.h"

#include <mutex>

namespace ov {
namespace litework {

bool runs_on_module_pool(const ILWRequest& request)
{
    return request.is_action("work.pull") || request.is_action("reply.pull");
}

void launch_executor(ILWRequest* request, LWBaseExecutor* executor)
{
    // Keeps the executor until a pool holds it, or ends it when none took it.
    kqwf::SharedPtr<LWBaseExecutor> held(executor);
    {
        std::lock_guard<std::mutex> lock(module_mutex());
        request->set_executor(executor);
    }
    // Counted before the post, because a pool thread may start the run before post_task_to_pool
    // returns.
    executor->count_in_flight();
    kqwf::ContextPool* pool = runs_on_module_pool(*request) ? &litework_pool() : kqwf::shared_io_pool();
    const bool posted = pool && post_task_to_pool(*pool, executor);
    if (!posted) {
        kqwf::log::get_logger("litework")
            ->log(kqwf::log::LV_ERROR, "execute: no pool for %s", request->action());
        // Unlinked under the lock that cancel takes, and before held lets the executor go, so that
        // cancel cannot reach a dead one.
        std::lock_guard<std::mutex> lock(module_mutex());
        request->set_executor(nullptr);
    }
}

} // namespace litework
} // namespace ov
