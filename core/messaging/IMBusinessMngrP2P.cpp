// Peer-to-peer file requests: incoming offers and answers.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperTime.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMP2PRecords.h"
#include "core/im/StanzaText.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "core/messaging/P2PFtRecvEvent.h"
#include "core/messaging/P2PFtSendEvent.h"

namespace {

// Handles file transfers offered directly by another user and the answers to such offers. An offer
// becomes a file message in the sender's room plus an event for listeners. An answer first passes
// the file manager, which decides whether the transfer is still open, and only then raises an
// event for the receiving or sending side and updates the stored file.
const int kRecvFailed = 22;
const int kSendFailed = 12;

int ReportedError(int error_type, bool recv_side)
{
    // Several codes are reported as -103, and which ones depends on the side. On the receiving
    // side only -101 changes; on the sending side -107, -105 and -102 do, while -101 stays as it
    // is.
    if (recv_side)
        return error_type == -101 ? -103 : error_type;
    return error_type == -107 || error_type == -105 || error_type == -102 ? -103 : error_type;
}

} // namespace

void IMBusinessMngr::HandleP2PFTAsk(IMP2PFTAskData* data)
{
    if (!data || data->errorCode != 0 || data->type == "ack")
        return;
    // An offer carries no time of its own: live and offline offers take the time of receipt.
    Sleep(1);
    const int64_t time = OHelper::GetServerTime();
    Orvan::RoomMsg msg;
    msg.id = data->id;
    msg.time = time;
    msg.room_id = UpdateP2PRoomData(data);
    msg.from_uid = ToUserId(data->from);
    msg.type = 5;
    // The text is the number the file manager returns for this offer, or "-1" when there are no
    // peers to ask.
    msg.text = std::to_string(m_peers ? m_peers->P2PNotifyFileManager(data, data->id) : -1);
    ProcessRoomMsg(msg, false);
    auto* event = new P2PFtRecvEvent();
    event->room_id = data->from;
    event->info.room_id = data->from;
    event->info.trans_id = data->transId;
    event->info.is_folder = data->isFolder;
    // A folder is marked by a trailing backslash: the name "docs" is passed on as "docs\", a file
    // name unchanged.
    event->info.file_path = data->isFolder ? data->fileName + "\\" : data->fileName;
    event->info.file_size = data->size;
    event->info.channel = data->channel;
    Raise(event);
}

void IMBusinessMngr::HandleP2PFTAnswer(IMP2PFTAnswerData* data)
{
    if (!data || data->errorCode != 0 || data->type == "ack")
        return;
    // A sendRecv value other than 0 selects the receiving side, which decides the event type, the
    // failure state and the error mapping.
    const bool recv_side = Str2Int(data->sendRecv) != 0;
    // The first outcome of a transfer stays: an answer to one that has
    // ended here changes nothing, else it ends it here.
    if (m_peers && !m_peers->P2PPeerAnswered(data->messageId, !recv_side))
        return;
    const int state = recv_side ? kRecvFailed : kSendFailed;
    const int error = ReportedError(data->errorType, recv_side);
    if (recv_side) {
        auto* event = new P2PFtRecvEvent();
        event->room_id = data->from;
        event->info.msg_id = data->messageId;
        // An accepted transfer reports state 0; a refusal, with accept equal to 0, reports 22 here
        // and 12 on the sending side.
        event->info.state = data->accept == 0 ? state : 0;
        event->info.error = error;
        Raise(event);
    } else {
        auto* event = new P2PFtSendEvent();
        event->room_id = data->from;
        event->info.msg_id = data->messageId;
        event->info.state = data->accept == 0 ? state : 0;
        event->info.error = error;
        Raise(event);
    }
    MsgDB* db = Db();
    if (!db)
        return;
    Orvan::FileInfo file;
    db->GetFileInfoByMsgId(data->messageId, file);
    // The id stays 0 when no file is stored for this message, and then there is nothing to update.
    // Listeners have already had their event by now.
    if (file.id == 0)
        return;
    file.finished = state;
    file.error_type = error;
    db->SaveFileInfo(file);
}
