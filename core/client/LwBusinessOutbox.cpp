// The work-item manager's outbox bookkeeping of posted works.
#include "core/client/LwBusiness.h"

#include "core/db/OrvanDataModel.h"

void LwBusiness::DeleteReSendFaildLwWorkOK(const std::string& myworkid)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwSwapDB().RemoveSentWork(myworkid);
}

void LwBusiness::SetSwapWorkSendFaild(const std::string& myworkid, int code, const std::string& message)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwSwapDB().SetSwapWorkFailed(myworkid, code, message);
}
