/*
 * Takes the newest received message of a room as the read position for everything that follows:
 * the optional report, the notice to the peer or the group, and last the mark in the local store.
 */
#include "core/messaging/MsgReadStateTask.h"

#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/IMBusinessMngr.h"
#include "core/messaging/IMSendWait_p.h"

MsgReadStateTask::MsgReadStateTask(IMBusinessMngr* mngr, const std::string& room_id, Orvan::ROOM_TYPE type,
                                   bool report)
    : m_mngr(mngr), m_roomId(room_id), m_type(type), m_report(report)
{}

MsgReadStateTask::~MsgReadStateTask() = default;

void MsgReadStateTask::Release()
{
    // The task frees itself, so it must come from new and must not be touched after this call.
    delete this;
}

bool MsgReadStateTask::Run()
{
    MsgDB* db = m_mngr ? m_mngr->Db() : nullptr;
    if (!db)
        return false;
    // The pair holds the message id and its timestamp; an empty id leaves no position to report,
    // so nothing is sent or marked.
    const std::pair<std::string, int64_t> last = db->GetRoomRecvLastMsg(m_roomId);
    if (last.first.empty())
        return false;
    if (m_report) {
        auto* update = new IMOfflineUpdateData();
        update->conversationType = IMBusinessMngr::RoomType2Str(m_type);
        update->conversation = m_roomId;
        update->messageId = last.first;
        update->timestamp = static_cast<uint64_t>(last.second);
        m_mngr->SendIM(update, kWaitMs);
    }
    // Other room kinds send no read notice but are still marked read below.
    if (m_type == Orvan::ROOM_TYPE_CHAT) {
        auto* read = new IMPeerReadData();
        read->to = m_roomId;
        read->messageId = last.first;
        m_mngr->SendIM(read, kWaitMs);
    } else if (m_type == Orvan::ROOM_TYPE_GROUPCHAT) {
        MsgDB::IdMap reports;
        db->UpdateLatestReadOthers(m_roomId, reports);
        if (!reports.empty()) {
            auto* group = new IMRoomReadGrpMsgData();
            group->room = m_roomId;
            group->to = m_roomId;
            group->readMap = reports;
            m_mngr->SendIM(group, kWaitMs);
        }
    }
    db->SetRoomRecvedRead(m_roomId, last.first);
    return true;
}
