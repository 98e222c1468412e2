// The work-item manager's outbox bookkeeping of posted works.
#include "core/client/LwBusiness.h"

#include "core/client/LwOutboxPosts.h"
#include "core/db/OrvanDataModel.h"

void LwBusiness::DeleteReSendFaildLwWorkOK(const std::string& myworkid)
{
    // Without a data model the row stays, but the id is still released, or StartPost would go on
    // refusing it.
    if (OrvanDataModel* model = DataModel())
        model->GetLwSwapDB().RemoveSentWork(myworkid);
    m_posts->Finished(myworkid);
}

void LwBusiness::SetSwapWorkSendFaild(const std::string& myworkid, int code, const std::string& message)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwSwapDB().SetSwapWorkFailed(myworkid, code, message);
    // Released only after the row is marked, so the work counts as busy for FailUnanswered until
    // then.
    m_posts->Finished(myworkid);
}
