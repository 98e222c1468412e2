// The module's pull operations.
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_state.h"
#include "sdk/litework/pulls/lw_reply_pull.h"
#include "sdk/litework/pulls/lw_work_log_templates.h"
#include "sdk/litework/pulls/lw_work_pull.h"
#include "sdk/litework/pulls/lw_work_user_logs.h"

#include "base/shared/shared_ptr.h"

namespace ov {
namespace litework {

ILWRequestWorkPull* ModuleImpl::create_work_pull()
{
    return new CLWRequestWorkPull();
}

ILWRequestReplyPull* ModuleImpl::create_reply_pull()
{
    return new CLWRequestReplyPull();
}

void ModuleImpl::pull_log_templates()
{
    kqwf::SharedPtr<CLWRequestWorkLogTemplates> request(new CLWRequestWorkLogTemplates());
    execute(request.get());
}

int ModuleImpl::pull_user_logs(int64_t uid)
{
    if (!claim_user_log(uid)) {
        return -1;
    }
    kqwf::SharedPtr<CLWRequestWorkUserLogs> request(new CLWRequestWorkUserLogs());
    request->set_uid(uid);
    execute(request.get());
    return 0;
}

} // namespace litework
} // namespace ov
