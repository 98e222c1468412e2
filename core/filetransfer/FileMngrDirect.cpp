// The direct-transfer control of the file-transfer manager: the states of
// running transfers, accepting an offer and cancelling.
#include "core/client/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/P2PTunnels.h"
#include "core/im/IMClient.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"

namespace {

const int kAnswerTimeoutMs = 15000;
const int kSendStopped = 12;
const int kRecvStopped = 22;
// Two views of one cancel: -100 travels to the peer in the answer, -108 goes into the own side's
// event and file row.
const int kPeerCancelled = -100;
const int kLocalCancel = -108;

} // namespace

void FileMngr::SetP2pState(const std::string& transId, int state)
{
    // Writing takes the lock exclusively, since the index operator may insert a new entry; readers
    // in GetP2pState share it.
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    m_p2pStates[transId] = state;
}

int FileMngr::GetP2pState(const std::string& transId)
{
    std::shared_lock<std::shared_mutex> lock(m_p2pMutex);
    const auto it = m_p2pStates.find(transId);
    // Reading a missing entry as 2 lets a transfer that still polls its state after the entry was
    // erased see itself as cancelled.
    return it == m_p2pStates.end() ? 2 : it->second;
}

void FileMngr::DelP2pState(const std::string& transId)
{
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    m_p2pStates.erase(transId);
}

void FileMngr::Notify(P2PFtSendEvent* event)
{
    deliver(event);
}

void FileMngr::Notify(P2PFtRecvEvent* event)
{
    deliver(event);
}

void FileMngr::SetIMSender(IMSender sender)
{
    // Stored without a lock and read likewise in sendToIM, so set it before other threads send. An
    // empty function brings back the IM session route.
    m_imSender = std::move(sender);
}

// The same checks, with the same log lines, as an offline file's.
int FileMngr::checkRecvOnlineFileParam(const std::string& msgId, const std::string& filePath)
{
    return checkRecvOfflineFileParam(msgId, filePath);
}

// Who reports the cancel depends on the state: with no id or in state 0 it is done here through
// endCancelled, in state 1 it is left to the running protocol. Calling again with the same id does
// nothing more, because the first call erased the entry and the state then reads 2.
void FileMngr::CancelOnLine(const std::string& transId, const std::string& msgId, bool isSender,
                            const std::string& roomId)
{
    if (transId.empty()) {
        endCancelled(transId, msgId, isSender, roomId);
    } else {
        switch (GetP2pState(transId)) {
        case 0:
            if (const std::shared_ptr<P2PTunnels> tunnels = p2pTunnels()) {
                // The tunnels are told to cancel under both 0 and 1, whichever side this is,
                // before the peer is answered.
                tunnels->cancel(0, transId);
                tunnels->cancel(1, transId);
            }
            endCancelled(transId, msgId, isSender, roomId);
            break;
        case 1:
            SetP2pState(transId, 2);
            break;
        default:
            break;
        }
    }
    // Erasing right after setting 2 loses nothing, as an unknown id reads 2 as well.
    DelP2pState(transId);
}

void FileMngr::endCancelled(const std::string& transId, const std::string& msgId, bool isSender,
                            const std::string& roomId)
{
    // The peer is answered first, then the client is told, then the row is marked. A cancelling
    // sender thus sends -100 and records status 12 with error -108; a receiver records 22 with
    // -108.
    sendP2PAnswer(roomId, msgId, transId, kPeerCancelled, isSender);
    if (isSender) {
        auto* event = new P2PFtSendEvent();
        event->room_id = roomId;
        event->info.room_id = roomId;
        event->info.msg_id = msgId;
        event->info.trans_id = transId;
        event->info.state = kSendStopped;
        event->info.error = kLocalCancel;
        Notify(event);
    } else {
        auto* event = new P2PFtRecvEvent();
        event->room_id = roomId;
        event->info.room_id = roomId;
        event->info.msg_id = msgId;
        event->info.trans_id = transId;
        event->info.state = kRecvStopped;
        event->info.error = kLocalCancel;
        Notify(event);
    }
    markFileOfMsg(msgId, isSender ? kSendStopped : kRecvStopped, kLocalCancel);
}

void FileMngr::markFileOfMsg(const std::string& msgId, int status, int error)
{
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    Orvan::FileInfo file;
    model->GetMsgDB().GetFileInfoByMsgId(msgId, file);
    // Id 0 means the message has no file row; going on would save a blank record carrying just a
    // status and an error.
    if (file.id == 0)
        return;
    file.finished = status;
    file.error_type = error;
    model->GetMsgDB().SaveFileInfo(file);
}

void FileMngr::sendP2PAnswer(const std::string& roomId, const std::string& msgId, const std::string& transId,
                             int errorType, bool isSender)
{
    // The answer belongs to sendToIM once passed, whether or not it gets sent. Its sendRecv text
    // tells the cancelling side: "1" for the sender, "0" for the receiver.
    auto* answer = new IMP2PFTAnswerData();
    answer->to = roomId;
    answer->messageId = msgId;
    answer->transId = transId;
    answer->accept = 0;
    answer->errorType = errorType;
    answer->sendRecv = isSender ? "1" : "0";
    sendToIM(answer, kAnswerTimeoutMs);
}

void FileMngr::sendToIM(IMData* data, int timeoutMs)
{
    if (m_imSender) {
        // An installed sender that returns false has not taken the data, so it is freed here; the
        // IM session is not tried as a second route.
        if (!m_imSender(data, timeoutMs))
            delete data;
        return;
    }
    IMClient* session = IMClient::Instance();
    IMBusinessMngr* messaging = Client() ? Client()->IMMngr() : nullptr;
    // Without a messaging manager to take the reply, or while the session accepts no requests, the
    // data is dropped rather than queued, and the caller is not told.
    if (!messaging || !session->AcceptsRequests()) {
        delete data;
        return;
    }
    session->Send(messaging, data, timeoutMs);
}
