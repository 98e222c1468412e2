// The work-item manager's pulls: their results come back through the result
// handler as events 45/48 (works) and 46 (replies).
#include "core/client/LwBusiness.h"

#include "sdk/litework/ilite_work_module.h"
#include "sdk/litework/pulls/ilw_reply_pull.h"
#include "sdk/litework/pulls/ilw_work_pull.h"

void LwBusiness::PullLiteWork(int pull_type, int limit, int work_type)
{
    if (!m_module)
        return;
    ov::litework::ILWRequestWorkPull* request = m_module->create_work_pull();
    request->set_work_type(work_type);
    // The cast checks nothing, so the caller must pass a value of work_pull_type.
    request->set_pull_type(static_cast<ov::litework::work_pull_type>(pull_type));
    request->set_limit(limit);
    m_module->execute(request);
}

// Returns the request's id, or an empty string without a module, when nothing was asked for.
std::string LwBusiness::PullReply(int64_t workid, int pull_type, int count)
{
    if (!m_module)
        return std::string();
    ov::litework::ILWRequestReplyPull* request = m_module->create_reply_pull();
    // Copied before execute, so the returned id does not depend on the request object once it has
    // been handed over.
    const std::string reqid = request->reqid();
    request->set_workid(workid);
    request->set_pull_type(static_cast<ov::litework::reply_pull_type>(pull_type));
    request->set_limit(count);
    m_module->execute(request);
    return reqid;
}
