/*
 * Picks the executor for a request by its action text. A fixed table pairs each action with a
 * function that checks the request's concrete class and builds the matching executor around it.
 * The lookup walks the table in order and ends at the first action that matches. Null comes back
 * for a null request, an unlisted action or a request of the wrong class, and callers have to
 * check for it.
 */
#include "sdk/litework/lw_executor_table.h"

#include "sdk/litework/actions/lw_reply_delete.h"
#include "sdk/litework/actions/lw_reply_read.h"
#include "sdk/litework/actions/lw_reply_update.h"
#include "sdk/litework/actions/lw_work_delete.h"
#include "sdk/litework/actions/lw_work_hide.h"
#include "sdk/litework/actions/lw_work_like.h"
#include "sdk/litework/actions/lw_work_post.h"
#include "sdk/litework/actions/lw_work_read_detail.h"
#include "sdk/litework/actions/lw_work_reply.h"
#include "sdk/litework/actions/lw_work_set_member.h"
#include "sdk/litework/actions/lw_work_update.h"
#include "sdk/litework/chat/lw_work_chat_online_count.h"
#include "sdk/litework/chat/lw_work_task2chat.h"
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

// Holds the action as a bare pointer, so the text must outlive the table, as string literals do.
struct ExecutorEntry {
    const char* action;
    ExecutorMaker make;
};

// An action's executor over the module's own request class of that action.
template <class Executor> LWBaseExecutor* make_executor(ILWRequest* request)
{
    // The action text alone does not prove the class: another implementation of ILWRequest may
    // report the same action. The checked cast gives null for it, where a static cast would let
    // the executor use an object of the wrong type.
    auto* typed = dynamic_cast<typename Executor::Request*>(request);
    return typed ? new Executor(typed) : nullptr;
}

// One line per action, in the order the module matches them, e.g.
//     {"work.delete", &make_executor<CLWWorkDeleteExecutor>},
const std::vector<ExecutorEntry>& executor_table()
{
    // Built on the first call and shared afterwards; C++ makes the initialisation of a local
    // static happen once even when several threads arrive together. A new action needs its line
    // here, or create_executor returns null for it.
    static const std::vector<ExecutorEntry> table = {
        {CLWRequestWorkPost::kAction, &make_executor<CLWWorkPostExecutor>},
        {CLWRequestWorkReply::kAction, &make_executor<CLWWorkReplyExecutor>},
        {CLWRequestWorkDelete::kAction, &make_executor<CLWWorkDeleteExecutor>},
        {CLWRequestWorkUpdate::kAction, &make_executor<CLWWorkUpdateExecutor>},
        {CLWRequestWorkLike::kAction, &make_executor<CLWWorkLikeExecutor>},
        {CLWRequestReplyDelete::kAction, &make_executor<CLWReplyDeleteExecutor>},
        {CLWRequestReplyUpdate::kAction, &make_executor<CLWReplyUpdateExecutor>},
        {CLWRequestWorkSetMember::kAction, &make_executor<CLWWorkSetMemberExecutor>},
        {"work.pull", &make_executor<CLWWorkPullExecutor>},
        {"reply.pull", &make_executor<CLWReplyPullExecutor>},
        {CLWRequestWorkHide::kAction, &make_executor<CLWWorkHideExecutor>},
        {CLWRequestReplyRead::kAction, &make_executor<CLWReplyReadExecutor>},
        {CLWRequestWorkTask2Chat::kAction, &make_executor<CLWWorkTask2ChatExecutor>},
        {"work.log_templates", &make_executor<CLWWorkLogTemplatesExecutor>},
        {"work.user_logs", &make_executor<CLWWorkUserLogsExecutor>},
        {CLWRequestWorkChatOnlineCount::kAction, &make_executor<CLWWorkChatOnlineCountExecutor>},
        {CLWRequestWorkReadDetail::kAction, &make_executor<CLWWorkReadDetailExecutor>},
    };
    return table;
}

} // namespace

// Only builds the executor; counting it in flight and running it are separate steps on
// LWBaseExecutor.
LWBaseExecutor* create_executor(ILWRequest* request)
{
    if (!request) {
        return nullptr;
    }
    for (const ExecutorEntry& entry : executor_table()) {
        // The first match is final. If its maker returns null because the class differs, that null
        // is returned and later entries are not tried, so a second line with the same action would
        // never be reached.
        if (request->is_action(entry.action)) {
            return entry.make(request);
        }
    }
    return nullptr;
}

} // namespace litework
} // namespace ov
