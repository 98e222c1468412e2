// Direct transfers of the file-transfer manager: offers recorded from peers,
// the states and outcomes of running transfers, cancelling and answering.
#include "core/filetransfer/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/OnLineState_p.h"
#include "core/filetransfer/P2PLinkWatch.h"
#include "core/filetransfer/P2PTunnels.h"
#include "core/im/IMClient.h"
#include "core/im/IMP2PRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const int kAnswerTimeoutMs = 15000;
const int kSendStopped = 12;
const int kRecvStopped = 22;
// The peer's answer carries -100, while this side's own event and file row carry -108 for the same
// cancel.
const int kPeerCancelled = -100;
const int kLocalCancel = -108;
// How long a running transfer has to send its own cancel step before its
// link is shut down.
constexpr std::chrono::milliseconds kCancelGrace(500);

} // namespace

// State 2 is final here: setting 2 and then 1 leaves 2, so a late progress report cannot revive a
// cancelled transfer.
void FileMngr::SetP2pState(const std::string& transId, int state)
{
    // An id that no transfer of this side entered is entered for either side.
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    for (bool isSender : {true, false}) {
        DirectTransfer& transfer = m_direct[{transId, isSender}];
        if (transfer.state != 2)
            transfer.state = state;
    }
}

// An unknown id reads as 2, the same as a cancelled one. Otherwise the lower state of the two
// sides wins: 0 and 1 give 0, while 1 and 2 give 2.
int FileMngr::GetP2pState(const std::string& transId)
{
    // Cancelled on either side counts.
    std::shared_lock<std::shared_mutex> lock(m_p2pMutex);
    int state = 2;
    bool known = false;
    for (bool isSender : {true, false}) {
        const auto it = m_direct.find({transId, isSender});
        if (it == m_direct.end())
            continue;
        if (it->second.state == 2)
            return 2;
        // The first entry found replaces the initial 2 instead of being compared with it;
        // otherwise a state above 2 could never be returned.
        state = known ? std::min(state, it->second.state) : it->second.state;
        known = true;
    }
    return state;
}

// Once the entries are gone, directCancelled and GetP2pState report the id as cancelled, so
// removing a transfer that still runs has the effect of stopping it at its next check.
void FileMngr::DelP2pState(const std::string& transId)
{
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    m_direct.erase({transId, true});
    m_direct.erase({transId, false});
}

void FileMngr::registerDirect(const std::string& transId, bool isSender, const std::string& msgId,
                              const std::string& roomId)
{
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    DirectTransfer& transfer = m_direct[{transId, isSender}];
    // An entry left from an earlier use of the same id and side is reset whole, including its
    // state and its ended mark.
    transfer = DirectTransfer();
    transfer.msgId = msgId;
    transfer.roomId = roomId;
}

// Test and change happen under one lock, so a cancel cannot slip in between and be overwritten. A
// false return means the transfer was cancelled or removed, and the caller should not go on to the
// next step.
bool FileMngr::advanceDirect(const std::string& transId, bool isSender, int state)
{
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    const auto it = m_direct.find({transId, isSender});
    if (it == m_direct.end() || it->second.state == 2)
        return false;
    it->second.state = state;
    return true;
}

bool FileMngr::directCancelled(const std::string& transId, bool isSender)
{
    std::shared_lock<std::shared_mutex> lock(m_p2pMutex);
    const auto it = m_direct.find({transId, isSender});
    return it == m_direct.end() || it->second.state == 2;
}

// The map is keyed by transfer id, so a message is found by walking it. An empty result with
// anyEnded set means the message's transfers are all over. The flag is never cleared here, so the
// caller must start it at false, and it can be set even when a live id is returned.
std::string FileMngr::directOfMsg(const std::string& msgId, bool isSender, bool* anyEnded)
{
    std::shared_lock<std::shared_mutex> lock(m_p2pMutex);
    for (const auto& entry : m_direct) {
        if (entry.first.second != isSender || entry.second.msgId != msgId)
            continue;
        if (!entry.second.ended)
            return entry.first.first;
        if (anyEnded)
            *anyEnded = true;
    }
    return std::string();
}

// Lets just one party record the outcome of a transfer: the first call with ends set marks the
// entry, and later calls return false without running record. The record mutex is held throughout,
// so progress being recorded on another thread finishes before an end is recorded. It is
// recursive, so record may itself come back here.
bool FileMngr::recordDirect(const std::string& transId, bool isSender, bool ends,
                            const std::function<void()>& record)
{
    std::lock_guard<std::recursive_mutex> recording(m_recordMutex);
    {
        std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
        const auto it = m_direct.find({transId, isSender});
        if (it == m_direct.end() || it->second.ended)
            return false;
        if (ends)
            it->second.ended = true;
    }
    // Runs after m_p2pMutex is released, because that mutex is not recursive and record may call
    // methods that take it.
    record();
    return true;
}

// Raises both counts before the thread exists, so a waiter cannot miss it. cancelAllOnline waits
// for m_directThreads alone; m_liveTransfers also includes what transferBegins counts.
void FileMngr::startDirectThread(std::function<void()> run)
{
    {
        std::lock_guard<std::mutex> lock(m_liveMutex);
        ++m_directThreads;
        ++m_liveTransfers;
    }
    std::thread([this, run = std::move(run)] {
        run();
        // The last touch of the manager: whoever waits for this may free it.
        std::lock_guard<std::mutex> lock(m_liveMutex);
        --m_directThreads;
        --m_liveTransfers;
        // Notified with the mutex still held, so a waiter cannot wake, return and destroy the
        // condition variable while this call is using it.
        m_liveChanged.notify_all();
    }).detach();
}

// Makes the link reachable for a cancel while protocol runs on the calling thread. The link is
// entered first and the state read afterwards, while CancelOnLine sets the state first and looks
// for the link afterwards. Whichever order the two threads run in, at least one of them sees the
// other.
void FileMngr::runDirect(const std::string& transId, bool isSender, p2pfile::P2PLink& link,
                         const std::function<void()>& protocol)
{
    p2pfile::P2PLinkWatch watch(link, kCancelGrace);
    // m_links holds a plain pointer to the watch on this stack. Being declared after the watch,
    // this object is destroyed before it, so the pointer leaves the map first, also when protocol
    // throws.
    struct Entered {
        FileMngr* self;
        DirectKey key;
        ~Entered()
        {
            std::lock_guard<std::mutex> lock(self->m_linkMutex);
            self->m_links.erase(key);
        }
    } entered{this, {transId, isSender}};
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        m_links[entered.key] = &watch;
    }
    // A cancel that came before the link was entered did not reach it.
    if (directCancelled(transId, isSender))
        watch.cancelled();
    protocol();
}

void FileMngr::Notify(P2PFtSendEvent* event)
{
    deliver(event);
}

void FileMngr::Notify(P2PFtRecvEvent* event)
{
    deliver(event);
}

// A sender set here takes the place of the IM session in sendToIM, and an empty one restores the
// session. No lock is taken, so it belongs before transfers start.
void FileMngr::SetIMSender(IMSender sender)
{
    m_imSender = std::move(sender);
}

// The same checks, with the same log lines, as an offline file's.
int FileMngr::checkRecvOnlineFileParam(const std::string& msgId, const std::string& filePath)
{
    return checkRecvOfflineFileParam(msgId, filePath);
}

// The state found decides who records the end. At 0 no protocol is running, so this call cancels
// the tunnel and records the end itself. At any other value the state becomes 2, the link is told,
// and the running side is left to finish; a repeated cancel takes this path too. A transfer id
// without an entry is ignored.
void FileMngr::CancelOnLine(const std::string& transId, const std::string& msgId, bool isSender,
                            const std::string& roomId)
{
    const std::string id = transId.empty() ? directOfMsg(msgId, isSender) : transId;
    if (id.empty()) {
        // No transfer on this side (an offer refused before it was accepted).
        endCancelled(id, msgId, isSender, roomId);
        return;
    }
    int was = 2;
    {
        std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
        const auto it = m_direct.find({id, isSender});
        if (it == m_direct.end())
            return;
        was = it->second.state;
        it->second.state = 2;
    }
    // While it runs, the protocol sends its cancel step and records the end;
    // its link is shut down if it does not come to that soon.
    if (was != 0) {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        const auto found = m_links.find({id, isSender});
        if (found != m_links.end())
            found->second->cancelled();
        return;
    }
    if (const std::shared_ptr<P2PTunnels> tunnels = p2pTunnels()) {
        tunnels->cancel(0, id);
        tunnels->cancel(1, id);
    }
    // If another thread has recorded an end since the state was read, this does nothing, so the
    // peer and the row do not get a second outcome.
    recordDirect(id, isSender, true, [&] { endCancelled(id, msgId, isSender, roomId); });
}

// Cancels the direct transfers that have not ended and blocks until their threads are gone. It
// must not be called from a thread made by startDirectThread, which would then wait for itself.
void FileMngr::cancelAllOnline()
{
    // A copy of what the loop below needs. The map lock cannot be held there, since recordDirect
    // takes it again.
    struct Live {
        std::string transId;
        bool isSender;
        DirectTransfer transfer;
    };
    std::vector<Live> live;
    {
        std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
        for (auto& entry : m_direct) {
            if (entry.second.ended)
                continue;
            live.push_back({entry.first.first, entry.first.second, entry.second});
            entry.second.state = 2;
        }
    }
    const std::shared_ptr<P2PTunnels> tunnels = p2pTunnels();
    for (const Live& l : live) {
        if (tunnels) {
            tunnels->cancel(0, l.transId);
            tunnels->cancel(1, l.transId);
        }
        // This usually marks the end before the protocol does, whose own attempt is then refused;
        // if the protocol was quicker, this one is refused.
        recordDirect(l.transId, l.isSender, true,
                     [&] { endCancelled(l.transId, l.transfer.msgId, l.isSender, l.transfer.roomId); });
    }
    // A tunnel creation ends at once when cancelled; a running protocol sends
    // its cancel step at its next packet, or its link is shut down after the
    // grace: no thread waits for a peer that stopped answering.
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        for (const auto& entry : m_links)
            entry.second->cancelled();
    }
    {
        std::unique_lock<std::mutex> lock(m_liveMutex);
        // Waits for direct threads and not for m_liveTransfers, so uploads and downloads under way
        // do not hold it up.
        m_liveChanged.wait(lock, [this] { return m_directThreads == 0; });
    }
    // Their threads are gone: the next account starts with an empty map.
    std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
    // erase hands back the following entry, which keeps the walk valid. An entry not marked as
    // ended stays in the map.
    for (auto it = m_direct.begin(); it != m_direct.end();)
        it = it->second.ended ? m_direct.erase(it) : std::next(it);
}

// Tells the caller whether the peer's answer still counts. It returns true when it ended a live
// transfer or when the file row is still under way, and false when an end is already recorded, so
// the same answer arriving twice counts once.
bool FileMngr::P2PPeerAnswered(const std::string& msgId, bool isSender)
{
    bool ended = false;
    const std::string id = directOfMsg(msgId, isSender, &ended);
    // Both tests are needed: a message may have an ended transfer and a newer live one, and the
    // live one must still take the answer.
    if (ended && id.empty())
        return false;
    if (id.empty()) {
        // Nothing running here: an offer not accepted, or a transfer of an
        // earlier run; only a row still under way takes it.
        OrvanDataModel* model = DataModel();
        if (!model)
            return false;
        Orvan::FileInfo file;
        model->GetMsgDB().GetFileInfoByMsgId(msgId, file);
        // An id of 0 means that the message has no file row. Rows at kOnLineDone, 12 or 22 have
        // their outcome and keep it.
        return file.id != 0 && file.finished != kOnLineDone && file.finished != kSendStopped &&
               file.finished != kRecvStopped;
    }
    {
        std::unique_lock<std::shared_mutex> lock(m_p2pMutex);
        const auto it = m_direct.find({id, isSender});
        // Looked up again because the lock was released after directOfMsg, and the transfer may
        // have ended or been removed meanwhile.
        if (it == m_direct.end() || it->second.ended)
            return false;
        // Marking the end here makes the local protocol's later recordDirect fail, so this side
        // does not report a second outcome for a transfer the peer has closed.
        it->second.ended = true;
        it->second.state = 2;
    }
    // The peer has ended it: nothing here waits for it any more.
    if (const std::shared_ptr<P2PTunnels> tunnels = p2pTunnels()) {
        tunnels->cancel(0, id);
        tunnels->cancel(1, id);
    }
    std::lock_guard<std::mutex> lock(m_linkMutex);
    const auto found = m_links.find({id, isSender});
    // The link is shut down without the grace that cancelled() allows, since a cancel step would
    // tell the peer nothing new.
    if (found != m_links.end())
        found->second->shutDownNow();
    return true;
}

// Reports a local cancel to the peer, to this side's listeners and to the file row. A sender's
// event and row get state 12 with error -108, a receiver's 22 with -108, and the peer is sent
// -100. transId may be empty when the offer was never accepted; the message id then identifies it.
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
    // Without this check, saving a row with id 0 would add a new one for a message that has no
    // file.
    if (file.id == 0)
        return;
    // The whole row was read first, so saving it back changes these two fields and keeps the rest.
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
    // Names the side that answers: "1" when it is the sender and "0" when it is the receiver.
    answer->sendRecv = isSender ? "1" : "0";
    sendToIM(answer, kAnswerTimeoutMs);
}

// Takes over data in every case: it is passed on, or deleted when the installed sender refuses it
// or no session accepts requests. Callers must not touch it afterwards, and they are not told that
// it was dropped.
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

int FileMngr::P2PnotifyFileManager(const IMP2PFTAskData* ask, const std::string& msgId)
{
    return P2PdealOfflineFile(ask, msgId);
}

// Name and file id are required, and the message id is used only for the log. A null offer is
// refused without a log line.
int FileMngr::P2PcheckIMFileInfo(const IMP2PFTAskData* ask, const std::string& msgId)
{
    if (!ask)
        return -1;
    if (ask->fileName.empty()) {
        LogWriter::WriteInfor("FileMngr::P2PcheckIMFileInfo file name empty!,msg is" + msgId + "\r\n");
        return -1;
    }
    if (ask->fileId.empty()) {
        LogWriter::WriteInfor("FileMngr::P2PcheckIMFileInfo file_id empty!,msg is" + msgId + "\r\n");
        return -1;
    }
    return 0;
}

// Records a peer's offer as a file row and returns the row's id, or -1 when the offer is
// incomplete or there is no database. No transfer is started.
int FileMngr::P2PdealOfflineFile(const IMP2PFTAskData* ask, const std::string& msgId)
{
    if (P2PcheckIMFileInfo(ask, msgId) != 0)
        return -1;
    if (!DataModel()) {
        LogWriter::WriteInfor("FileMngr::P2PdealOfflineFile db invalid!\r\n");
        return -1;
    }
    Orvan::FileInfo info;
    info.trans_id = ask->fileId;
    // A folder is marked by a trailing backslash, and slashes are turned into backslashes: folder
    // "a/b" is stored as "a\b\".
    info.file_name = ask->isFolder ? ask->fileName + "\\" : ask->fileName;
    std::replace(info.file_name.begin(), info.file_name.end(), '/', '\\');
    info.file_size = ask->size;
    info.server_expires = ask->expires;
    info.offline = 0;
    info.finished = 0;
    DataModel()->GetMsgDB().SaveFileInfo(info);
    // Must follow the save, which gives the row the id used as key here.
    StoreP2pInitInfo(info.id, ask);
    LogWriter::WriteInfor("FileMngr::P2PdealOfflineFile fileinfo.id = " + std::to_string(info.id) +
                          "msg id = " + msgId + "\r\n");
    return info.id;
}

// The channel goes into the manager's own map and not into the file row. Storing again under the
// same row id replaces the earlier channel.
void FileMngr::StoreP2pInitInfo(int fileId, const IMP2PFTAskData* ask)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    m_p2pChannels[fileId] = {ask->isFolder, ask->channel};
}

Orvan::stP2PChannel FileMngr::GetP2pCh(int fileId)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto found = m_p2pChannels.find(fileId);
    return found != m_p2pChannels.end() ? found->second.second : Orvan::stP2PChannel();
}

// An unknown row gives 0, which a caller cannot tell from a recorded offer of a single file.
int FileMngr::GetP2pIsfolder(int fileId)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto found = m_p2pChannels.find(fileId);
    return found != m_p2pChannels.end() ? found->second.first : 0;
}
