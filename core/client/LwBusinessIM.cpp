// The work-item manager's IM data: the read state of work items shared
// between the user's devices.
#include "core/client/LwBusiness.h"

#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMOfflineRecords.h"
#include "core/litework/LwReadSyncEvent.h"

namespace {

const int kSendTimeoutMs = 15000;

} // namespace

bool LwBusiness::HandleIMData(IMData* data)
{
    if (!data || data->errorCode == -1 || data->type == "ack")
        return false;
    if (dynamic_cast<IMOfflineUpdateData*>(data))
        handleReadSync(data);
    return true;
}

void LwBusiness::handleReadSync(IMData* data)
{
    auto* update = static_cast<IMOfflineUpdateData*>(data);
    if (!IMDomain::IsServiceSender(update->from))
        return;
    auto* event = new LwReadSyncEvent();
    event->lwtype = update->subLabel;
    event->workid = update->workId;
    event->replyid = update->replyId;
    NotifyEvent(event);
}

void LwBusiness::SendSyncReadMsg(int lwtype, const int64_t& workid, const int64_t& replyid)
{
    auto* update = new IMOfflineUpdateData();
    update->conversationType = "litework";
    update->conversation = std::to_string(workid) + "@" + IMDomain::Litework();
    update->messageId = "0";
    update->timestamp = 0;
    update->subLabel = lwtype;
    update->replyId = replyid;
    update->workId = workid;
    IMClient::Instance()->Send(this, update, kSendTimeoutMs);
}
