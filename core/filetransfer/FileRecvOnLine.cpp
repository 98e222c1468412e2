/*
 * Carries an incoming transfer from the tunnel's reports to a recorded outcome. OnTunnel takes the
 * reports: a connected link starts run, while an error code or a P2pNetException out of the
 * transfer ends in failed. The receiver's callbacks write their progress into info, and notify
 * sends a copy of it as an event. Progress and outcome both go through the manager's recordDirect
 * under info.trans_id, so a transfer that has already ended gets no further event or row change
 * from them.
 */
#include "core/filetransfer/FileRecvOnLine.h"

#include "core/filetransfer/FileMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/filetransfer/OnLineState_p.h"
#include "core/filetransfer/P2PLocalFs.h"
#include "core/filetransfer/P2PTunnelCode.h"

#include <cstdio>

namespace {

// Goes out as info.state; the file row takes the same 21 from kOnLineRecvBusy.
const int kRecvBusy = 21;
const int kRecvFailed = 22;

// The error paired with each code steers failed: kPeerCancelled (-5) sends the peer no answer,
// kLocalCancel (-7) is answered as kPeerCancelled, and the others are answered as they are.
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

void FileRecvOnLine::notify()
{
    // The event gets its own copy of info, because the progress callbacks go on changing the
    // original.
    auto* event = new P2PFtRecvEvent();
    event->room_id = room_id;
    event->info = info;
    m_owner->Notify(event);
}

void FileRecvOnLine::report()
{
    m_owner->recordDirect(info.trans_id, false, false, [this] { notify(); });
}

bool FileRecvOnLine::end(const std::function<void()>& record)
{
    return m_owner->recordDirect(info.trans_id, false, true, record);
}

// With target /d and the offered name a.txt this gives /d/a.txt. It takes info.file_path to be the
// offered name, which holds only until the outcome replaces it with the local path.
std::string FileRecvOnLine::localPath() const
{
    std::string leaf;
    return p2pfile::peerLeaf(info.file_path, leaf) ? m_target + "/" + leaf : m_target;
}

void FileRecvOnLine::saveRow(int finished, int error)
{
    OrvanDataModel* model = m_owner->DataModel();
    if (!model)
        return;
    Orvan::FileInfo row;
    model->GetMsgDB().GetFileInfoByMsgId(info.msg_id, row);
    // The row is looked up by message id and only updated, never created here: without one,
    // nothing is saved.
    if (row.id == 0)
        return;
    // The real local path; a folder's name carries the folder mark.
    const std::string local = localPath();
    row.file_path = local;
    row.file_name = m_isFolder ? local + "\\" : local;
    row.file_size = info.file_size;
    row.finished = finished;
    row.offline = 0;
    row.server_expires = -1;
    row.trans_id = info.trans_id;
    row.error_type = error;
    model->GetMsgDB().SaveFileInfo(row);
}

void FileRecvOnLine::OnTunnel(int code, p2pfile::P2PLink* link)
{
    try {
        if (code == 1 || code == 2 || code == 3) {
            // Still being built: the accepting tunnel reports 1 and then 3.
            m_owner->advanceDirect(info.trans_id, false, 0);
        } else if (code == 0 && link) {
            // Cancelled while the tunnel was made: the cancel has ended it.
            if (m_owner->advanceDirect(info.trans_id, false, 1))
                run(*link);
        } else {
            // Also reached by code 0 without a link, and by the -1 that ThreadP2PRecvProc passes
            // when it has no tunnel to use.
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
    p2pfile::P2PFileReceiver receiver(link, info.trans_id, info.file_size, m_target, info.file_path);
    const std::string transId = info.trans_id;
    receiver.cancelled = [this, transId] { return m_owner->directCancelled(transId, false); };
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
    m_owner->runDirect(transId, false, link, [&] {
        if (m_isFolder)
            receiver.receiveFolder(m_replace);
        else
            receiver.receiveFile();
    });
    // Reached only when runDirect returns normally; an exception leaves run earlier and is caught
    // in OnTunnel, so a broken transfer is not recorded as done.
    end([this] {
        // Must come before info.file_path changes, since saveRow builds the local path from the
        // offered name still held there.
        saveRow(kOnLineDone, 0);
        info.file_path = localPath();
        info.state = kOnLineDone;
        info.percent = 100;
        notify();
    });
}

void FileRecvOnLine::failed(const p2pfile::P2pNetException& error)
{
    std::printf("error des: %s, last_error: %d, my_error: %d\n", error.what(), error.last_error,
                error.my_error);
    std::fflush(stdout);
    // A failure as the user cancelled (its link shut down before the cancel
    // step went out) is that cancel.
    int myError = error.my_error;
    if (myError != p2pfile::kPeerCancelled && m_owner->directCancelled(info.trans_id, false))
        myError = p2pfile::kLocalCancel;
    // Ended already (a cancel, the peer's answer): that stays its outcome.
    end([&] {
        saveRow(kRecvFailed, myError);
        // A local cancel is reported to the peer as a cancel.
        if (myError != p2pfile::kPeerCancelled) {
            // Example: a timeout after the user cancelled becomes kLocalCancel above. Row and
            // event keep that value, while the peer gets kPeerCancelled, because seen from its
            // side the other end cancelled.
            const int answered = myError == p2pfile::kLocalCancel ? p2pfile::kPeerCancelled : myError;
            m_owner->sendP2PAnswer(info.room_id, info.msg_id, std::string(), answered, false);
        }
        info.file_path = localPath();
        info.state = kRecvFailed;
        info.error = myError;
        notify();
    });
}
