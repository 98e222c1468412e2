#include "sdk/litework/lw_executor_table.h"

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/lw_base_executor.h"
#include "sdk/litework/pulls/lw_reply_pull_executor.h"
#include "sdk/litework/pulls/lw_work_log_templates_executor.h"
#include "sdk/litework/pulls/lw_work_pull_executor.h"
#include "sdk/litework/pulls/lw_work_user_logs_executor.h"

#include <vector>

namespace ov {
namespace litework {
namespace {

using ExecutorMaker = LWBaseExecutor* (*)(ILWRequest*);

struct ExecutorEntry {
    const char* action;
    ExecutorMaker make;
};

// An action's executor over the module's own request class of that action.
template <class Executor> LWBaseExecutor* make_executor(ILWRequest* request)
{
    auto* typed = dynamic_cast<typename Executor::Request*>(request);
    return typed ? new Executor(typed) : nullptr;
}

// One line per action, in the order the module matches them, e.g.
//     {"work.delete", &make_executor<CLWWorkDeleteExecutor>},
const std::vector<ExecutorEntry>& executor_table()
{
    static const std::vector<ExecutorEntry> table = {
        {"work.pull", &make_executor<CLWWorkPullExecutor>},
        {"reply.pull", &make_executor<CLWReplyPullExecutor>},
        {"work.log_templates", &make_executor<CLWWorkLogTemplatesExecutor>},
        {"work.user_logs", &make_executor<CLWWorkUserLogsExecutor>},
    };
    return table;
}

} // namespace

LWBaseExecutor* create_executor(ILWRequest* request)
{
    if (!request) {
        return nullptr;
    }
    for (const ExecutorEntry& entry : executor_table()) {
        if (request->is_action(entry.action)) {
            return entry.make(request);
        }
    }
    return nullptr;
}

} // namespace litework
} // namespace ov
