#include "core/filetransfer/FileSendOnLine.h"

#include "core/filetransfer/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/OnLineState_p.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/P2PTunnelCode.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMP2PRecords.h"

#include "common/util/OHelperFile.h"

#include <cstdio>

namespace {

const int kImTimeoutMs = 15000;
const int kSendLaunched = 10;
const int kSendBusy = 11;
const int kSendFailed = 12;

// Result codes of the launching tunnel as transfer errors.
const p2pfile::TunnelCodeError kSendCodeErrors[] = {
    {-1, "sd local net init failed!", p2pfile::kNetInitFailed},
    {-2, "sd handshake failed!", p2pfile::kNetError},
    {-3, "sd net broken!", p2pfile::kNetError},
    {-4, "sd time out!", p2pfile::kTimedOut},
    {-5, "sd peer entr!", p2pfile::kNetError},
    {-6, "sd transis required!", p2pfile::kNetError},
    {-7, "sd man stop!", p2pfile::kNetError},
};

// The last component of a local path, without trailing separators.
std::string leafOf(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A name for the peer: backslash separators, a trailing one for a folder.
std::string wireName(const std::string& path, bool isFolder)
{
    std::string name = p2pfile::toWirePath(path);
    while (name.size() > 1 && name.back() == '\\')
        name.pop_back();
    return isFolder ? name + "\\" : name;
}

Orvan::stP2PChannel channelOf(const P2PEndpoint& relay, const P2PEndpoint& wan, const P2PEndpoint& lan)
{
    Orvan::stP2PChannel channel;
    channel.wanIp = wan.ip;
    channel.wanPort = wan.port;
    channel.lanIp = lan.ip;
    channel.lanPort = lan.port;
    channel.turnIp = relay.ip;
    channel.turnPort = relay.port;
    return channel;
}

} // namespace

FileSendOnLine::FileSendOnLine(FileMngr* owner, IMP2PFTAskData* ask, bool isFolder, int fileId)
    : m_owner(owner), m_ask(ask), m_isFolder(isFolder), m_fileId(fileId)
{}

FileSendOnLine::~FileSendOnLine() = default;

void FileSendOnLine::notify()
{
    auto* event = new P2PFtSendEvent();
    event->room_id = room_id;
    event->info = info;
    m_owner->Notify(event);
}

void FileSendOnLine::report()
{
    m_owner->recordDirect(info.trans_id, true, false, [this] { notify(); });
}

bool FileSendOnLine::end(const std::function<void()>& record)
{
    return m_owner->recordDirect(info.trans_id, true, true, record);
}

std::string FileSendOnLine::rowName() const
{
    return m_isFolder ? leafOf(info.file_path) + "\\" : info.file_path;
}

void FileSendOnLine::saveRow(int finished, int error)
{
    Orvan::FileInfo row = m_owner->readFile(m_fileId);
    if (row.id == 0)
        return;
    // The real local path; a folder's name carries the folder mark.
    row.file_path = info.file_path;
    row.file_name = rowName();
    row.file_size = info.file_size;
    row.finished = finished;
    row.offline = 0;
    row.server_expires = -1;
    row.trans_id = info.trans_id;
    row.error_type = error;
    m_owner->saveFile(row);
}

void FileSendOnLine::OnTunnel(int code, const P2PEndpoint& relay, const P2PEndpoint& wan,
                              const P2PEndpoint& lan, p2pfile::P2PLink* link)
{
    try {
        if (code == 1 || code == 3) {
            m_owner->advanceDirect(info.trans_id, true, 0);
        } else if (code == 2) {
            // No offer goes out for a cancelled transfer.
            if (m_owner->advanceDirect(info.trans_id, true, 0))
                prepareOffer(relay, wan, lan);
        } else if (code == 0 && link) {
            // Cancelled while the tunnel was made: the cancel has ended it.
            if (m_owner->advanceDirect(info.trans_id, true, 1))
                run(*link);
        } else {
            p2pfile::throwTunnelCode(code, kSendCodeErrors, "sd net broken!");
        }
    } catch (const p2pfile::P2pNetException& error) {
        failed(error);
    }
}

void FileSendOnLine::prepareOffer(const P2PEndpoint& relay, const P2PEndpoint& wan, const P2PEndpoint& lan)
{
    info.state = kSendLaunched;
    report();
    if (m_isFolder)
        scanFolder();
    if (!m_ask || m_owner->directCancelled(info.trans_id, true))
        return;
    m_ask->transId = info.trans_id;
    m_ask->fileId = info.trans_id;
    m_ask->fileName = wireName(info.file_path, m_isFolder);
    m_ask->size = info.file_size;
    m_ask->isFolder = info.is_folder;
    m_ask->channel = channelOf(relay, wan, lan);
    // Not after a cancel or a sign-out: the session may be the next account's.
    m_owner->recordDirect(info.trans_id, true, false,
                          [this] { m_owner->sendToIM(m_ask.release(), kImTimeoutMs); });
}

void FileSendOnLine::scanFolder()
{
    info.state = kSendBusy;
    info.status_text = "正在计算目录大小...";
    report();
    std::vector<OHelper::fs::stcFileInfo> files;
    std::vector<OHelper::fs::stcFolderInfo> folders, relativeFolders;
    std::vector<std::string> relativeFiles;
    int64_t total = 0;
    OHelper::ScanFolder(info.file_path, files, folders, relativeFiles, relativeFolders, total);
    for (size_t i = 0; i < files.size() && i < relativeFiles.size(); ++i) {
        const OHelper::fs::stcFileInfo& f = files[i];
        m_files.push_back({f.filePath, p2pfile::toWirePath(relativeFiles[i]), f.fileSize, f.modifyTime,
                           p2pfile::hiddenFlag(f.filePath) != 0});
    }
    for (size_t i = 0; i < relativeFolders.size() && i < folders.size(); ++i)
        m_folders.push_back({p2pfile::toWirePath(relativeFolders[i].folderPath),
                             relativeFolders[i].modifyTime, p2pfile::hiddenFlag(folders[i].folderPath)});
    info.file_size = total;
    // Still under way: a row left so by a program that died is failed at the next start.
    m_owner->recordDirect(info.trans_id, true, false, [this] { saveRow(kSendBusy, 0); });
    info.status_text = "等待对方接收...";
    report();
}

void FileSendOnLine::run(p2pfile::P2PLink& link)
{
    std::printf("----------------------p2p sync ok------------------------\n");
    std::fflush(stdout);
    p2pfile::P2PFileSender sender(link, info.trans_id, info.file_size);
    const std::string transId = info.trans_id;
    sender.cancelled = [this, transId] { return m_owner->directCancelled(transId, true); };
    sender.progress = [this](const p2pfile::P2PProgress& p) {
        info.elapsed = p.elapsed;
        info.speed = p.speed;
        info.percent = p.percent;
        info.file_percent = p.filePercent;
        info.state = kSendBusy;
        info.status_text = p.statusText;
        report();
    };
    m_owner->runDirect(transId, true, link, [&] {
        if (m_isFolder)
            sender.sendFolder(m_folders, m_files);
        else
            sender.sendFile({fileInfo.filePath, "", fileInfo.fileSize, fileInfo.modifyTime, fileInfo.hidden});
    });
    end([this] {
        saveRow(kOnLineDone, 0);
        // The peer accepted and saved it: its message reads as read, as an
        // offline file's does once the peer has read it.
        if (OrvanDataModel* model = m_owner->DataModel())
            model->GetMsgDB().SetMsgRead(info.msg_id, 1);
        info.state = kOnLineDone;
        info.percent = 100;
        notify();
        sendDoneSync();
    });
}

void FileSendOnLine::sendDoneSync()
{
    auto* sync = new IMP2PFTDoneSyncData();
    sync->to = info.room_id;
    if (OrvanDataModel* model = m_owner->DataModel())
        sync->syncSenderName = model->GetMyName();
    if (m_isFolder) {
        sync->folderName = leafOf(info.file_path);
        sync->folderSize = info.file_size;
    } else {
        sync->fileName = leafOf(info.file_path);
        sync->fileSize = info.file_size;
    }
    m_owner->sendToIM(sync, kImTimeoutMs);
}

void FileSendOnLine::failed(const p2pfile::P2pNetException& error)
{
    std::printf("error des: %s, last_error: %d, my_error: %d\n", error.what(), error.last_error,
                error.my_error);
    std::fflush(stdout);
    // The cancel step told the peer; any other failure is answered.
    int myError = error.my_error;
    int answer = myError == p2pfile::kPeerCancelled || myError == p2pfile::kLocalCancel ? 0 : myError;
    // Failed as the user cancelled (its link shut down before the cancel step
    // went out): a cancel, which the peer learns from the answer.
    if (answer != 0 && m_owner->directCancelled(info.trans_id, true)) {
        myError = p2pfile::kLocalCancel;
        answer = p2pfile::kPeerCancelled;
    }
    // Ended already (a cancel, the peer's answer): that stays its outcome.
    end([&] {
        saveRow(kSendFailed, myError);
        if (answer != 0)
            m_owner->sendP2PAnswer(info.room_id, info.msg_id, std::string(), answer, true);
        info.state = kSendFailed;
        info.error = myError;
        notify();
    });
}
