// Recall of messages and read receipts of peers and group members.
#include "core/messaging/IMBusinessMngr.h"

#include "core/base/LogWriter.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"

namespace {

const int kWaitMs = 15000;

} // namespace

void IMBusinessMngr::CallbackMessage(const std::string& msg_id)
{
    MsgDB* db = Db();
    Orvan::RoomMsg msg;
    if (msg_id.empty() || !db || !db->GetMsg(msg_id, msg))
        return;
    auto* data = new IMPeerCallbackData();
    data->roomKind = RoomType2Str(static_cast<Orvan::ROOM_TYPE>(db->GetRoomType(msg.room_id)));
    data->to = msg.room_id;
    data->messageId = msg_id;
    data->timestamp = static_cast<uint64_t>(msg.time);
    data->sender = UidToJid(MyUid());
    data->senderName = MyName();
    SendIM(data, kWaitMs);
}

void IMBusinessMngr::RequestGrpReadStateList(const std::string& room_id)
{
    MsgDB* db = Db();
    if (!db || db->GetRoomType(room_id) != Orvan::ROOM_TYPE_GROUPCHAT)
        return;
    auto* data = new IMGrpReadList();
    data->room = room_id;
    SendIM(data, kWaitMs);
}

void IMBusinessMngr::HandlePeerCallback(IMPeerCallbackData* data)
{
    MsgDB* db = Db();
    if (!data || !db)
        return;
    if (data->type == "ack") {
        db->RecallMsg(data->messageId);
        auto* event = new MsgCallbackEvent();
        event->room_id = data->to;
        event->msg_id = data->messageId;
        event->sender_uid = JidToUid(data->sender);
        Raise(event);
        return;
    }
    if (data->errorCode != 0)
        return;
    const std::string room_id = data->roomKind == "chat" ? SingleChatRoomOf(data->from) : data->from;
    const uint32_t sender = JidToUid(data->sender);
    const uint32_t me = MyUid();
    if (sender != me)
        RecordUserName(sender, data->senderName);
    if (db->IsMsgExist(data->messageId)) {
        Orvan::RoomMsg stored;
        db->GetMsg(data->messageId, stored);
        // Only the sender of a message (or the account itself) may recall it.
        const bool own_terminal = sender == me && stored.from_uid == 0;
        if (stored.from_uid != sender && !own_terminal) {
            LogWriter::WriteWarning("Recall ignored, " + data->sender + " did not send message " +
                                    data->messageId);
            return;
        }
        db->RecallMsg(data->messageId);
        auto* event = new MsgCallbackEvent();
        event->room_id = room_id;
        event->msg_id = data->messageId;
        event->sender_uid = sender;
        Raise(event);
    } else {
        Orvan::RoomMsg placeholder;
        placeholder.id = data->messageId;
        placeholder.time = static_cast<int64_t>(data->timestamp);
        placeholder.room_id = room_id;
        placeholder.from_uid = sender == me ? 0 : sender;
        placeholder.type = -1;
        placeholder.read = 2;
        db->AddMsg(placeholder);
    }
    auto* event = new MsgUnreadCountEvent();
    event->room_id = room_id;
    Raise(event);
}

void IMBusinessMngr::HandlePeerRead(IMPeerReadData* data)
{
    MsgDB* db = Db();
    if (!data || !db || data->errorCode != 0 || data->type == "ack")
        return;
    const std::string room_id = UidToJid(JidToUid(data->from));
    if (db->SetMyMsgsReadByPeer(room_id, data->messageId) <= 0)
        return;
    auto* event = new MsgSentReadEvent();
    event->room_id = room_id;
    event->msg_id = data->messageId;
    event->room_type = db->GetRoomType(room_id);
    Raise(event);
}

void IMBusinessMngr::HandleGrpRead(IMRoomReadGrpMsgData* data)
{
    if (!data || data->errorCode == -1 || data->type == "ack")
        return;
    ApplyGroupReads(data->from, data->readMap);
}

void IMBusinessMngr::HandleGrpReadLst(IMGrpReadList* data)
{
    if (!data || data->errorCode == -1 || data->type == "ack")
        return;
    ApplyGroupReads(data->from, data->readMap);
}

void IMBusinessMngr::ApplyGroupReads(const std::string& room_id,
                                     const std::map<std::string, std::string>& reads)
{
    MsgDB* db = Db();
    if (!db || !db->SetRoomUserLatestRead(room_id, reads))
        return;
    auto* event = new MsgSentReadEvent();
    event->room_id = room_id;
    event->room_type = db->GetRoomType(room_id);
    db->GetMyMsgsReadState(room_id, event->read_state);
    Raise(event);
}
