// Starting direct transfers: the file row of an outgoing offer, one thread per
// transfer that launches or accepts its tunnel and runs the transfer on it.
#include "core/filetransfer/FileMngr.h"

#include "core/base/LogWriter.h"
#include "core/filetransfer/FileRecvOnLine.h"
#include "core/filetransfer/FileSendOnLine.h"
#include "core/filetransfer/OnLineState_p.h"
#include "core/im/IMP2PRecords.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"

#include <thread>

namespace {

const uint16_t kStunPort = 3478;
// The tunnel's endpoint holds at most 49 bytes of host text.
const size_t kEndpointHostMax = 49;

} // namespace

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
    stun.ip = m_stunHost.empty() ? m_builtInStunHost : m_stunHost;
    stun.port = m_stunHost.empty() ? (m_builtInStunPort ? m_builtInStunPort : kStunPort) : m_stunPort;
    return stun;
}

std::shared_ptr<P2PTunnels> FileMngr::p2pTunnels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_p2pTunnels;
}

std::string FileMngr::newDirectTransId()
{
    const std::shared_ptr<P2PTunnels> tunnels = p2pTunnels();
    return tunnels ? tunnels->createTransId() : OHelper::RandomHex16().substr(0, 16);
}

int FileMngr::sendOnlineP2PFile(IMP2PFTAskData* ask, const std::string& roomId, const std::string& msgId,
                                const std::string& localPath, const OHelper::fs::stcFileInfo& fileInfo)
{
    auto* send = new FileSendOnLine(this, ask, false, 0);
    send->fileInfo = fileInfo;
    send->info.is_folder = 0;
    send->info.file_size = static_cast<int64_t>(OHelper::GetFileSize(localPath));
    return startSend(send, roomId, msgId, localPath);
}

int FileMngr::sendOnlineP2PFolder(IMP2PFTAskData* ask, const std::string& roomId, const std::string& msgId,
                                  const std::string& localPath)
{
    auto* send = new FileSendOnLine(this, ask, true, 0);
    send->info.is_folder = 1;
    return startSend(send, roomId, msgId, localPath);
}

// The transfer has its id on its row and in the state map before its thread
// starts, so that a cancel finds it at once. The thread owns the transfer;
// the manager waits for it before it goes.
int FileMngr::startSend(FileSendOnLine* send, const std::string& roomId, const std::string& msgId,
                        const std::string& localPath)
{
    std::unique_ptr<FileSendOnLine> owned(send);
    send->room_id = roomId;
    send->info.msg_id = msgId;
    send->info.room_id = roomId;
    send->info.file_path = localPath;
    send->info.trans_id = newDirectTransId();
    Orvan::FileInfo row;
    row.file_path = localPath;
    row.file_name = send->rowName();
    row.file_size = send->info.file_size;
    row.trans_id = send->info.trans_id;
    row.finished = 11;
    row.offline = 0;
    saveFile(row);
    if (row.id <= 0)
        return -1;
    send->m_fileId = row.id;
    registerDirect(send->info.trans_id, true, msgId, roomId);
    startDirectThread([send = owned.release()] { ThreadP2PSendProc(send); });
    return row.id;
}

unsigned long FileMngr::ThreadP2PSendProc(void* param)
{
    std::unique_ptr<FileSendOnLine> send(static_cast<FileSendOnLine*>(param));
    FileMngr* self = send->m_owner;
    const std::string transId = send->info.trans_id;
    // Cancelled before it began: the cancel has ended it.
    if (self->directCancelled(transId, true))
        return 0;
    const P2PEndpoint stun = self->stunEndpoint();
    const std::shared_ptr<P2PTunnels> tunnels = self->p2pTunnels();
    const P2PEndpoint none;
    if (!tunnels || stun.ip.size() > kEndpointHostMax) {
        LogWriter::WriteInfor("FileMngr::ThreadP2PSendProc no tunnel for " + transId + "\r\n");
        send->OnTunnel(-1, none, none, none, nullptr);
        return 0;
    }
    tunnels->launch(transId, stun,
                    [&](int code, const P2PEndpoint& relay, const P2PEndpoint& wan, const P2PEndpoint& lan,
                        p2pfile::P2PLink* link) {
                        send->OnTunnel(code, relay, wan, lan, link);
                        // A cancel that came before the creation entered its
                        // transaction: the creation ends at its wait.
                        if (code == 2 || code == 3)
                            if (self->directCancelled(transId, true))
                                tunnels->cancel(0, transId);
                    });
    return 0;
}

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
    registerDirect(transId, false, msgId, roomId);
    // Under way, with where it goes: a row left so by a program that died is
    // failed at the next start, and what it had received is removed.
    recv->saveRow(kOnLineRecvBusy, 0);
    startDirectThread([recv] { ThreadP2PRecvProc(recv); });
    return 0;
}

unsigned long FileMngr::ThreadP2PRecvProc(void* param)
{
    std::unique_ptr<FileRecvOnLine> recv(static_cast<FileRecvOnLine*>(param));
    FileMngr* self = recv->m_owner;
    const std::string transId = recv->info.trans_id;
    if (self->directCancelled(transId, false))
        return 0;
    const P2PEndpoint stun = self->stunEndpoint();
    const std::shared_ptr<P2PTunnels> tunnels = self->p2pTunnels();
    const Orvan::stP2PChannel& ch = recv->info.channel;
    const P2PEndpoint relay{ch.turnIp, static_cast<uint16_t>(ch.turnPort)};
    const P2PEndpoint wan{ch.wanIp, static_cast<uint16_t>(ch.wanPort)};
    const P2PEndpoint lan{ch.lanIp, static_cast<uint16_t>(ch.lanPort)};
    if (!tunnels || stun.ip.size() > kEndpointHostMax) {
        LogWriter::WriteInfor("FileMngr::ThreadP2PRecvProc no tunnel for " + transId + "\r\n");
        recv->OnTunnel(-1, nullptr);
        return 0;
    }
    tunnels->accept(transId, stun, relay, wan, lan, [&](int code, p2pfile::P2PLink* link) {
        recv->OnTunnel(code, link);
        if (code == 3 && self->directCancelled(transId, false))
            tunnels->cancel(1, transId);
    });
    return 0;
}
