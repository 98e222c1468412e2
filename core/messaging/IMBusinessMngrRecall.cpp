// Recall of messages and read receipts of peers and group members.
#include "core/messaging/IMBusinessMngr.h"

#include "core/base/LogWriter.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/ConferenceAddress.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/MsgCallbackEvent.h"
#include "core/messaging/MsgSentReadEvent.h"
#include "core/messaging/RoomIds.h"

namespace {

// Who stands behind a recall, from the stanza's origin: the sender it names
// itself counts only where a room vouches for it.
struct RecallOrigin {
    // Peer is the default because the last branch of OriginOf does not set a kind.
    enum Kind { Peer, Room, OwnTerminal } kind = Peer;
    std::string room; // the room the recall arrived for; empty when not known
    // 0 means that no user could be found behind the recall; HandlePeerCallback then ignores it.
    uint32_t actor = 0;
};

std::string Bare(const std::string& jid)
{
    // Cuts the resource part: "a@b/c" becomes "a@b". Without a slash find returns npos and substr
    // copies the whole string.
    return jid.substr(0, jid.find('/'));
}

bool IsRoomAddress(const std::string& jid)
{
    return ConferenceAddress::IsRoom(jid) || ConferenceAddress::IsBulletinRoom(jid);
}

RecallOrigin OriginOf(const IMPeerCallbackData& recall, uint32_t me)
{
    RecallOrigin origin;
    // The test on me keeps an unknown own id, 0, from being matched as an account.
    if (me != 0 && Bare(recall.from) == UidToJid(me)) {
        // Another terminal of the account: its own messages in the room it addressed.
        origin.kind = RecallOrigin::OwnTerminal;
        origin.actor = me;
        // The stanza comes from the own account, so the room has to be taken from its target. If
        // that is empty or the account itself, room stays empty and only the ownership test in
        // MayRecall applies.
        const std::string target = Bare(recall.to);
        if (!target.empty() && target != UidToJid(me))
            origin.room = IsRoomAddress(target) ? target : RoomIds::SingleChatRoomOf(target);
    } else if (IsRoomAddress(recall.from)) {
        origin.kind = RecallOrigin::Room;
        origin.room = recall.from;
        origin.actor = JidToUid(recall.sender);
    } else {
        // A user of the service, the own devices or customer service; any other
        // address has no user behind it.
        origin.room = RoomIds::SingleChatRoomOf(recall.from);
        // The actor is set only when the single chat room is the bare address itself. If the
        // address maps to another room, actor stays 0.
        if (origin.room == Bare(recall.from))
            origin.actor = RoomIds::ToUserId(recall.from, me);
    }
    return origin;
}

// A peer recalls only what it sent, a room only what was said in it, the own
// account only its own messages; each only in the room the recall came for.
bool MayRecall(const RecallOrigin& origin, const Orvan::RoomMsg& msg, uint32_t me)
{
    if (!origin.room.empty() && msg.room_id != origin.room)
        return false;
    // Own messages are stored with sender 0, as ImMsg2RoomMsg does for echoes, so 0 has to count
    // as own beside the real id.
    const bool own = msg.from_uid == 0 || msg.from_uid == me;
    switch (origin.kind) {
    case RecallOrigin::Room:
        return true;
    case RecallOrigin::OwnTerminal:
        return own;
    case RecallOrigin::Peer:
        // When the actor is the own account, comparing from_uid with it would miss own messages
        // stored with sender 0; own covers both forms.
        return origin.actor == me ? own : msg.from_uid == origin.actor;
    }
    return false;
}

} // namespace

void IMBusinessMngr::CallbackMessage(const std::string& msg_id)
{
    MsgDB* db = Db();
    Orvan::RoomMsg msg;
    // The room and time sent with the recall are read from the stored message, so a message that
    // is not in the store cannot be recalled from here.
    if (msg_id.empty() || !db || !db->GetMsg(msg_id, msg))
        return;
    auto* data = new IMPeerCallbackData();
    data->roomKind = RoomType2Str(static_cast<Orvan::ROOM_TYPE>(db->GetRoomType(msg.room_id)));
    // The acknowledgement branch of HandlePeerCallback takes its room from this same field. The
    // stored message is left alone until then.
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
    // An acknowledgement confirms an own recall, so it is applied without the origin checks below
    // and returns before the unread count is raised.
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
    const uint32_t me = MyUid();
    const RecallOrigin origin = OriginOf(*data, me);
    if (origin.actor == 0) {
        LogWriter::WriteWarning("Recall ignored, no user behind " + data->from);
        return;
    }
    std::string room_id = origin.room;
    Orvan::RoomMsg stored;
    // A known message is recalled in place after the permission check; an unknown one gets a
    // placeholder instead.
    if (db->GetMsg(data->messageId, stored)) {
        if (!MayRecall(origin, stored, me)) {
            LogWriter::WriteWarning("Recall ignored, " + data->from + " may not recall message " +
                                    data->messageId);
            return;
        }
        // The stored room replaces origin.room, which may be empty here.
        room_id = stored.room_id;
        if (origin.actor != me)
            RecordUserName(origin.actor, data->senderName);
        db->RecallMsg(data->messageId);
        auto* event = new MsgCallbackEvent();
        event->room_id = room_id;
        event->msg_id = data->messageId;
        event->sender_uid = origin.actor;
        Raise(event);
    } else {
        // The recall came first: the message itself is dropped when it follows.
        if (room_id.empty())
            return;
        if (origin.actor != me)
            RecordUserName(origin.actor, data->senderName);
        Orvan::RoomMsg placeholder;
        // The placeholder takes the id of the message to come, so the IsMsgExist test in
        // HandleMsgData turns that message away.
        placeholder.id = data->messageId;
        placeholder.time = static_cast<int64_t>(data->timestamp);
        placeholder.room_id = room_id;
        // Keeps the store's convention that an own message has sender 0.
        placeholder.from_uid = origin.actor == me ? 0 : origin.actor;
        placeholder.type = -1;
        placeholder.read = 2;
        db->AddMsg(placeholder);
    }
    RaiseUnreadCount(room_id);
}

void IMBusinessMngr::HandlePeerRead(IMPeerReadData* data)
{
    MsgDB* db = Db();
    if (!data || !db || data->errorCode != 0 || data->type == "ack")
        return;
    // Going through the user id brings the address into the form UidToJid gives, which serves as
    // the room id of a single chat.
    const std::string room_id = UidToJid(JidToUid(data->from));
    // Without a positive result no event is raised, so a receipt that marks nothing does not reach
    // listeners.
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
    // The requested list and the receipt in HandleGrpRead carry the same kind of map, so both end
    // in ApplyGroupReads.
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
    // A group event carries the read state of the own messages, where the event for a single chat
    // names one message id.
    db->GetMyMsgsReadState(room_id, event->read_state);
    Raise(event);
}
