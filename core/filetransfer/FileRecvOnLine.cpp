#include "core/filetransfer/FileRecvOnLine.h"

#include "core/client/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/OnLineState_p.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/P2PTunnelCode.h"

#include <cstdio>

namespace {

const int kRecvBusy = 21;
const int kRecvFailed = 22;

const p2pfile::TunnelCodeError kRecvCodeErrors[] = {
    {-1, "rc local net init failed!", p2pfile::kNetInitFailed},
    {-2, "rc handshake failed!", p2pfile::kNetInitFailed},
    {-3, "rc net broken!", p2pfile::kNetError},
    {-4, "rc time out!", p2pfile::kTimedOut},
    {-5, "rc peer entr!", p2pfile::kPeerCancelled},
    {-6, "rc transis required!", p2pfile::kNetInitFailed},
    {-7, "rc man stop!", p2pfile::kLocalCancel},
};

} // namespace

FileRecvOnLine::FileRecvOnLine(FileMngr* owner, bool isFolder, bool replace, const std::string& targetFolder)
    : m_owner(owner), m_isFolder(isFolder), m_replace(replace), m_target(targetFolder)
{}

void FileRecvOnLine::report()
{
    auto* event = new P2PFtRecvEvent();
    event->room_id = room_id;
    event->info = info;
    m_owner->Notify(event);
}

void FileRecvOnLine::saveRow(int finished, int error)
{
    OrvanDataModel* model = m_owner->DataModel();
    if (!model)
        return;
    Orvan::FileInfo row;
    model->GetMsgDB().GetFileInfoByMsgId(info.msg_id, row);
    if (row.id == 0)
        return;
    std::string leaf;
    const std::string local = p2pfile::peerLeaf(info.file_path, leaf) ? m_target + "/" + leaf : m_target;
    row.file_name = row.file_path = m_isFolder ? local + "\\" : local;
    row.file_size = info.file_size;
    row.finished = finished;
    row.offline = 0;
    row.server_expires = -1;
    row.trans_id = info.trans_id;
    row.error_type = error;
    model->GetMsgDB().SaveFileInfo(row);
    if (finished == kOnLineDone)
        info.file_path = row.file_path;
}

void FileRecvOnLine::OnTunnel(int code, p2pfile::P2PLink* link)
{
    try {
        if (code == 1 || code == 2 || code == 3) {
            // Still being built: the accepting tunnel reports 1 and then 3.
            m_owner->SetP2pState(info.trans_id, 0);
        } else if (code == 0 && link) {
            run(*link);
        } else {
            p2pfile::throwTunnelCode(code, kRecvCodeErrors, "rc net broken!");
        }
    } catch (const p2pfile::P2pNetException& error) {
        failed(error);
    }
}

void FileRecvOnLine::run(p2pfile::P2PLink& link)
{
    std::printf("----------------------p2p sync ok------------------------\n");
    std::fflush(stdout);
    m_owner->SetP2pState(info.trans_id, 1);
    p2pfile::P2PFileReceiver receiver(link, info.trans_id, info.file_size, m_target, info.file_path,
                                      m_isFolder);
    const std::string transId = info.trans_id;
    receiver.cancelled = [this, transId] { return m_owner->GetP2pState(transId) == 2; };
    receiver.stage = [this](const std::string& text) {
        info.state = kRecvBusy;
        info.status_text = text;
        report();
    };
    receiver.progress = [this](const p2pfile::P2PProgress& p) {
        info.elapsed = p.elapsed;
        info.speed = p.speed;
        info.percent = p.percent;
        info.file_percent = p.filePercent;
        info.state = kRecvBusy;
        info.status_text = p.statusText;
        report();
    };
    if (m_isFolder)
        receiver.receiveFolder(m_replace);
    else
        receiver.receiveFile();
    saveRow(kOnLineDone, 0);
    info.state = kOnLineDone;
    info.percent = 100;
    report();
}

void FileRecvOnLine::failed(const p2pfile::P2pNetException& error)
{
    std::printf("error des: %s, last_error: %d, my_error: %d\n", error.what(), error.last_error,
                error.my_error);
    std::fflush(stdout);
    saveRow(kRecvFailed, error.my_error);
    if (error.my_error != p2pfile::kPeerCancelled) {
        const int answered =
            error.my_error == p2pfile::kLocalCancel ? p2pfile::kPeerCancelled : error.my_error;
        m_owner->sendP2PAnswer(info.room_id, info.msg_id, std::string(), answered, false);
    }
    info.state = kRecvFailed;
    info.error = error.my_error;
    report();
}
