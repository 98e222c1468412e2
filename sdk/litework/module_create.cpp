// The module's create operations: a new request of each action.
#include "sdk/litework/module_impl.h"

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

namespace ov {
namespace litework {

// Like the other create functions here, this returns a new request with no reference taken yet.
// The caller puts it in a SharedPtr or passes it to execute, which holds it from then on and ends
// it if the action has no executor.
ILWRequestWorkPost* ModuleImpl::create_work_post()
{
    return new CLWRequestWorkPost();
}

ILWRequestWorkReply* ModuleImpl::create_work_reply()
{
    return new CLWRequestWorkReply();
}

ILWRequestWorkDelete* ModuleImpl::create_work_delete()
{
    return new CLWRequestWorkDelete();
}

ILWRequestWorkUpdate* ModuleImpl::create_work_update()
{
    return new CLWRequestWorkUpdate();
}

ILWRequestWorkSetMember* ModuleImpl::create_work_set_member()
{
    return new CLWRequestWorkSetMember();
}

// The concrete class shows only in this file: callers get the interface, set the fields through it
// and need no header from actions.
ILWRequestWorkLike* ModuleImpl::create_work_like()
{
    return new CLWRequestWorkLike();
}

ILWRequestWorkHide* ModuleImpl::create_work_hide()
{
    return new CLWRequestWorkHide();
}

ILWRequestReplyDelete* ModuleImpl::create_reply_delete()
{
    return new CLWRequestReplyDelete();
}

ILWRequestReplyUpdate* ModuleImpl::create_reply_update()
{
    return new CLWRequestReplyUpdate();
}

ILWRequestReplyRead* ModuleImpl::create_reply_read()
{
    return new CLWRequestReplyRead();
}

// A new action needs its create function here and also an executor in create_executor; without the
// latter, execute refuses the request with -1.
ILWRequestWorkReadDetail* ModuleImpl::create_work_read_detail()
{
    return new CLWRequestWorkReadDetail();
}

} // namespace litework
} // namespace ov
