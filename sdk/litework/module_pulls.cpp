// The module's pull operations.
#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/module_impl.h"
#include "sdk/litework/module_state.h"
#include "sdk/litework/pulls/lw_reply_pull.h"
#include "sdk/litework/pulls/lw_work_log_templates.h"
#include "sdk/litework/pulls/lw_work_pull.h"
#include "sdk/litework/pulls/lw_work_user_logs.h"

#include "base/shared/shared_ptr.h"

#include <cstring>
#include <string>

namespace ov {
namespace litework {

void ModuleImpl::notify_change(const char* json)
{
    Json::Value notice;
    // Null or text that does not parse is dropped without a log entry or an error.
    if (!json || !parse_json(json, json + std::strlen(json), notice)) {
        return;
    }
    const std::string action = member_text(notice, "action", std::string());
    if (action == "work.changed") {
        // The SharedPtr keeps the request alive while it is filled and executed; after that its
        // executor holds it.
        kqwf::SharedPtr<CLWRequestWorkPull> request(new CLWRequestWorkPull());
        request->set_pull_type(work_pull_newer);
        // {"action":"work.changed","type":2} pulls newer works of type 2; without "type" the
        // request gets -1.
        request->set_work_type(member_int32(notice, "type", -1));
        execute(request.get());
    } else if (action == "reply.changed") {
        kqwf::SharedPtr<CLWRequestReplyPull> request(new CLWRequestReplyPull());
        request->set_pull_type(reply_pull_opened);
        // Without "workid" the request gets 0.
        request->set_workid(member_int64(notice, "workid", 0));
        execute(request.get());
    }
}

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
    // The claim is made before the run and not given back, so a uid is pulled once while the
    // library is loaded, however that pull ends.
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
