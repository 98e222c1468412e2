// The work-item manager's IM data: work-service notifications and the read
// state of work items shared between the user's devices.
#include "core/client/LwBusiness.h"

#include "core/base/JsonText.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/litework/LwReadSyncEvent.h"
#include "sdk/litework/ilite_work_module.h"

#include <json/json.h>


namespace {

const int kSendTimeoutMs = 15000;
const int32_t kWorkServiceNotice = 1;

// The domain part of an address, without user and resource.
std::string domainOf(const std::string& jid)
{
    // For "a@b/c" the '@' is at 1, so start is 2 and the slash at 3 leaves "b". Without an '@' the
    // text is read from 0, so "b/c" also gives "b".
    const size_t at = jid.find('@');
    const size_t start = at == std::string::npos ? 0 : at + 1;
    const size_t slash = jid.find('/', start);
    return jid.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
}

// Text that parses to a JSON null is refused like text that does not parse.
bool parsesToValue(const std::string& text)
{
    Json::Value root;
    return JsonText::Parse(text, root) && !root.isNull();
}

} // namespace

// True means the data passed the first check, not that it had an effect: other types, and notices
// or updates dropped by the handlers, also return true.
bool LwBusiness::HandleIMData(IMData* data)
{
    if (!data || data->errorCode == -1 || data->type == "ack")
        return false;
    if (dynamic_cast<IMDataNotify*>(data))
        handleWorkNotice(data);
    else if (dynamic_cast<IMOfflineUpdateData*>(data))
        handleReadSync(data);
    return true;
}

void LwBusiness::handleWorkNotice(IMData* data)
{
    auto* notice = static_cast<IMDataNotify*>(data);
    // The application domain is written by the sender; the address is the server's.
    if (notice->subType != kWorkServiceNotice || domainOf(notice->from) != IMDomain::Litework())
        return;
    if (m_module && parsesToValue(notice->body))
        m_module->notify_change(notice->body.c_str());
}

void LwBusiness::handleReadSync(IMData* data)
{
    auto* update = static_cast<IMOfflineUpdateData*>(data);
    // Dropped without a trace unless a service sent it, so another sender cannot mark works as
    // read here.
    if (!IMDomain::IsServiceSender(update->from))
        return;
    auto* event = new LwReadSyncEvent();
    event->lwtype = update->subLabel;
    event->workid = update->workId;
    event->replyid = update->replyId;
    NotifyEvent(event);
}

// Counterpart of handleReadSync: subLabel, workId and replyId carry the three values it copies
// into its event, so both must change together.
void LwBusiness::SendSyncReadMsg(int lwtype, const int64_t& workid, const int64_t& replyid)
{
    auto* update = new IMOfflineUpdateData();
    update->conversationType = "litework";
    // The conversation is addressed like a user of the work domain: work 42 gives "42@" followed
    // by that domain.
    update->conversation = std::to_string(workid) + "@" + IMDomain::Litework();
    update->messageId = "0";
    update->timestamp = 0;
    update->subLabel = lwtype;
    update->replyId = replyid;
    update->workId = workid;
    IMClient::Instance()->Send(this, update, kSendTimeoutMs);
}
