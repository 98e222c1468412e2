// The direct-transfer control of the file-transfer manager: the states of
// running transfers, accepting an offer and cancelling.
#include "core/client/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"

namespace {

const int kAnswerTimeoutMs = 15000;
const int kSendStopped = 12;
const int kRecvStopped = 22;
const int kPeerCancelled = -100;
const int kNetInitFailed = -104;
const int kLocalCancel = -108;

// The last component of a path that the peer gave (either separator; a
// folder's trailing one is not a component); empty for "", "." and "..", so
// that nothing lands beside the folder.
std::string peerLeaf(std::string name)
{
    while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    const size_t cut = name.find_last_of("/\\");
    const std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    return leaf == "." || leaf == ".." ? std::string() : leaf;
}

} // namespace

void FileMngr::SetP2pState(const std::string& transId, int state)
{
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    m_p2pStates[transId] = state;
}

int FileMngr::GetP2pState(const std::string& transId)
{
    std::shared_lock<std::shared_mutex> lock(m_p2pMutex);
    const auto it = m_p2pStates.find(transId);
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
    m_imSender = std::move(sender);
}

// The same checks, with the same log lines, as an offline file's.
int FileMngr::checkRecvOnlineFileParam(const std::string& msgId, const std::string& filePath)
{
    return checkRecvOfflineFileParam(msgId, filePath);
}

int FileMngr::recvOnlineFile(const std::string& msgId, const std::string& roomId, const std::string& targetFolder,
                             const std::string& filePath, bool isFolder, std::string name, std::string transId,
                             uint64_t size, const Orvan::stP2PChannel& channel, bool replace)
{
    (void)replace;
    if (checkRecvOnlineFileParam(msgId, filePath) != 0)
        return -1;
    auto* event = new P2PFtRecvEvent();
    event->room_id = roomId;
    Orvan::P2PFtRecvInfo& info = event->info;
    info.msg_id = msgId;
    info.room_id = roomId;
    info.trans_id = transId;
    info.is_folder = isFolder ? 1 : 0;
    info.file_path = name;
    info.file_size = static_cast<int64_t>(size);
    info.channel = channel;

    // The SDK of this build has no accepting tunnel: the transfer ends as a
    // failed local network set-up does, before anything is written.
    LogWriter::WriteInfor("FileMngr::recvOnlineFile rc local net init failed!, trans id " + transId + "\r\n");
    std::string local = targetFolder;
    const std::string leaf = peerLeaf(name);
    if (!leaf.empty())
        local += "/" + leaf;
    if (isFolder)
        local += "\\";
    if (OrvanDataModel* model = DataModel()) {
        Orvan::FileInfo file;
        model->GetMsgDB().GetFileInfoByMsgId(msgId, file);
        if (file.id != 0) {
            file.file_name = local;
            file.file_path = local;
            file.file_size = info.file_size;
            file.finished = kRecvStopped;
            file.offline = 0;
            file.server_expires = -1;
            file.trans_id = transId;
            file.error_type = kNetInitFailed;
            model->GetMsgDB().SaveFileInfo(file);
        }
    }
    sendP2PAnswer(roomId, msgId, std::string(), kNetInitFailed, false);
    info.state = kRecvStopped;
    info.error = kNetInitFailed;
    Notify(event);
    return 0;
}

void FileMngr::CancelOnLine(const std::string& transId, const std::string& msgId, bool isSender,
                            const std::string& roomId)
{
    if (transId.empty()) {
        endCancelled(transId, msgId, isSender, roomId);
    } else {
        switch (GetP2pState(transId)) {
        case 0:
            // No tunnel of this build is ever being created, so there is no
            // creation to call off; the peer and the own side are told.
            endCancelled(transId, msgId, isSender, roomId);
            break;
        case 1:
            SetP2pState(transId, 2);
            break;
        default:
            break;
        }
    }
    DelP2pState(transId);
}

void FileMngr::endCancelled(const std::string& transId, const std::string& msgId, bool isSender,
                            const std::string& roomId)
{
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
    if (file.id == 0)
        return;
    file.finished = status;
    file.error_type = error;
    model->GetMsgDB().SaveFileInfo(file);
}

void FileMngr::sendP2PAnswer(const std::string& roomId, const std::string& msgId, const std::string& transId,
                             int errorType, bool isSender)
{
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
        if (!m_imSender(data, timeoutMs))
            delete data;
        return;
    }
    IMClient* session = IMClient::Instance();
    IMBusinessMngr* messaging = Client() ? Client()->IMMngr() : nullptr;
    if (!messaging || !session->AcceptsRequests()) {
        delete data;
        return;
    }
    session->Send(messaging, data, timeoutMs);
}
