// Starting direct transfers: the file row of an outgoing offer, one thread per
// transfer that launches or accepts its tunnel and runs the transfer on it.
#include "core/client/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/filetransfer/FileRecvOnLine.h"
#include "core/filetransfer/FileSendOnLine.h"
#include "core/im/IMP2PRecords.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"

#include <thread>

namespace {

// Applies only when the built-in server is in use and its own port was left at 0.
const uint16_t kStunPort = 3478;
// The tunnel's endpoint holds at most 49 bytes of host text.
const size_t kEndpointHostMax = 49;

} // namespace

// A thread that has already fetched the old tunnels through p2pTunnels() holds its own shared
// reference, so replacing them here does not pull them away from a running transfer.
void FileMngr::SetP2PTunnels(std::shared_ptr<P2PTunnels> tunnels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_p2pTunnels = std::move(tunnels);
}

void FileMngr::setBuiltInStunServer(const std::string& host, uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_builtInStunHost = host;
    m_builtInStunPort = port;
}

P2PEndpoint FileMngr::stunEndpoint()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    P2PEndpoint stun;
    // Host and port are chosen by the same test, so one server's host is never paired with the
    // other's port. With no configured host and a built-in port of 0, the result is the built-in
    // host on 3478; a configured host brings m_stunPort with it.
    stun.ip = m_stunHost.empty() ? m_builtInStunHost : m_stunHost;
    stun.port = m_stunHost.empty() ? (m_builtInStunPort ? m_builtInStunPort : kStunPort) : m_stunPort;
    return stun;
}

std::shared_ptr<P2PTunnels> FileMngr::p2pTunnels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_p2pTunnels;
}

// The row is saved first because its id is both what the transfer is built with and what the
// caller gets back. An id that is still 0 or less after saving means there is no row, and -1 is
// returned before a transfer exists.
int FileMngr::sendOnlineP2PFile(IMP2PFTAskData* ask, const std::string& roomId, const std::string& msgId,
                                const std::string& localPath, const OHelper::fs::stcFileInfo& fileInfo)
{
    Orvan::FileInfo row;
    row.file_path = row.file_name = localPath;
    row.file_size = static_cast<int64_t>(OHelper::GetFileSize(localPath));
    row.finished = 11;
    row.offline = 0;
    saveFile(row);
    if (row.id <= 0)
        return -1;
    auto* send = new FileSendOnLine(this, ask, false, row.id);
    send->fileInfo = fileInfo;
    send->room_id = roomId;
    send->info.msg_id = msgId;
    send->info.room_id = roomId;
    send->info.is_folder = 0;
    send->info.file_path = localPath;
    send->info.file_size = row.file_size;
    // From here the transfer belongs to its thread and may already be freed, so the return value
    // is read from the local row and not from send.
    startSend(send);
    return row.id;
}

// Works like sendOnlineP2PFile, but leaves the row's size and the transfer's fileInfo at their
// defaults, since no single file describes a folder.
int FileMngr::sendOnlineP2PFolder(IMP2PFTAskData* ask, const std::string& roomId, const std::string& msgId,
                                  const std::string& localPath)
{
    Orvan::FileInfo row;
    row.file_path = row.file_name = localPath;
    row.finished = 11;
    row.offline = 0;
    saveFile(row);
    if (row.id <= 0)
        return -1;
    auto* send = new FileSendOnLine(this, ask, true, row.id);
    send->room_id = roomId;
    send->info.msg_id = msgId;
    send->info.room_id = roomId;
    send->info.is_folder = 1;
    send->info.file_path = localPath;
    startSend(send);
    return row.id;
}

// The thread owns the transfer; the manager waits for it before it goes.
void FileMngr::startSend(FileSendOnLine* send)
{
    // Counted before the thread exists. If the thread counted itself, a waiter could see zero
    // while this transfer was about to start.
    transferBegins();
    std::thread([this, send] {
        ThreadP2PSendProc(send);
        // Comes after the procedure has returned and so has destroyed the transfer, which points
        // back at the manager.
        transferEnds();
    }).detach();
}

// Takes ownership of param and frees it on return. The tunnel callback captures the local pointer
// by reference, so launch must make its call before it returns.
unsigned long FileMngr::ThreadP2PSendProc(void* param)
{
    std::unique_ptr<FileSendOnLine> send(static_cast<FileSendOnLine*>(param));
    FileMngr* self = send->m_owner;
    const P2PEndpoint stun = self->stunEndpoint();
    const std::shared_ptr<P2PTunnels> tunnels = self->p2pTunnels();
    // The id is made here on the thread, so the caller of sendOnlineP2PFile gets a row id and not
    // this one. Without tunnels a random id of at most 16 characters still gives the failure
    // something to be reported under.
    send->info.trans_id = tunnels ? tunnels->createTransId() : OHelper::RandomHex16().substr(0, 16);
    const P2PEndpoint none;
    // A host of 49 bytes passes and one of 50 is refused. The refusal goes through OnTunnel with
    // -1, so the transfer hears of it by the same call as a launched tunnel's result.
    if (!tunnels || stun.ip.size() > kEndpointHostMax) {
        LogWriter::WriteInfor("FileMngr::ThreadP2PSendProc no tunnel for " + send->info.trans_id + "\r\n");
        send->OnTunnel(-1, none, none, none, nullptr);
        return 0;
    }
    tunnels->launch(send->info.trans_id, stun,
                    [&](int code, const P2PEndpoint& relay, const P2PEndpoint& wan, const P2PEndpoint& lan,
                        p2pfile::P2PLink* link) { send->OnTunnel(code, relay, wan, lan, link); });
    return 0;
}

// Returning 0 means that the thread was started, not that anything was received. filePath serves
// only the parameter check; the transfer itself works from targetFolder and name.
int FileMngr::recvOnlineFile(const std::string& msgId, const std::string& roomId,
                             const std::string& targetFolder, const std::string& filePath, bool isFolder,
                             std::string name, std::string transId, uint64_t size,
                             const Orvan::stP2PChannel& channel, bool replace)
{
    if (checkRecvOnlineFileParam(msgId, filePath) != 0)
        return -1;
    auto* recv = new FileRecvOnLine(this, isFolder, replace, targetFolder);
    recv->room_id = roomId;
    Orvan::P2PFtRecvInfo& info = recv->info;
    info.msg_id = msgId;
    info.room_id = roomId;
    info.trans_id = transId;
    info.is_folder = isFolder ? 1 : 0;
    info.file_path = name;
    info.file_size = static_cast<int64_t>(size);
    info.channel = channel;
    transferBegins();
    std::thread([this, recv] {
        ThreadP2PRecvProc(recv);
        transferEnds();
    }).detach();
    return 0;
}

unsigned long FileMngr::ThreadP2PRecvProc(void* param)
{
    std::unique_ptr<FileRecvOnLine> recv(static_cast<FileRecvOnLine*>(param));
    FileMngr* self = recv->m_owner;
    const P2PEndpoint stun = self->stunEndpoint();
    const std::shared_ptr<P2PTunnels> tunnels = self->p2pTunnels();
    // A reference into the transfer, valid because recv lives until this function returns. The
    // three peer addresses come from the channel given to recvOnlineFile, while the STUN server is
    // this side's own setting.
    const Orvan::stP2PChannel& ch = recv->info.channel;
    const P2PEndpoint relay{ch.turnIp, static_cast<uint16_t>(ch.turnPort)};
    const P2PEndpoint wan{ch.wanIp, static_cast<uint16_t>(ch.wanPort)};
    const P2PEndpoint lan{ch.lanIp, static_cast<uint16_t>(ch.lanPort)};
    if (!tunnels || stun.ip.size() > kEndpointHostMax) {
        LogWriter::WriteInfor("FileMngr::ThreadP2PRecvProc no tunnel for " + recv->info.trans_id + "\r\n");
        recv->OnTunnel(-1, nullptr);
        return 0;
    }
    // As with launch, the callback refers to a local and must not be kept beyond this call.
    tunnels->accept(recv->info.trans_id, stun, relay, wan, lan,
                    [&](int code, p2pfile::P2PLink* link) { recv->OnTunnel(code, link); });
    return 0;
}
