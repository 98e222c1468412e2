// The core's events that change rows by themselves.
#include "client/contacts/SessionModel.h"

#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MsgRemindModel.h"
#include "common/util/OHelperTime.h"

using namespace contacts;

namespace {

uint64_t now()
{
    return uint64_t(OHelper::GetServerTime());
}

} // namespace

// Does nothing unless errCode is 0. The notice is written as a message with sender 0, type 0 and
// an empty message id, stamped with the server's time because no real message stands behind it.
void SessionModel::slotEvent_roomCreate(int errCode, std::string room_id, std::string)
{
    if (errCode == 0)
        updateSession(room_id, Orvan::ROOM_TYPE_GROUPCHAT, 0, 0, tr("群聊创建成功"), now(), std::string(), {},
                      {});
}

void SessionModel::slotEvent_roomNameChanged(std::string room_id, std::string room_name, uint)
{
    const int row = rowOf(room_id);
    // An empty name would blank the row, so the row keeps the name it has.
    if (row < 0 || room_name.empty())
        return;
    SessionData& s = *rowAt(row);
    s.name = qs(room_name);
    // From now on the name counts as the room's own. SessionView::openSession reads this flag to
    // tell a group window so.
    s.defaultName = false;
    repaintRow(row);
}

void SessionModel::slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint grpid, std::string name)
{
    if (type == Orvan::DATA_CHANGED)
        setRoomName(IMBusinessMngr::GetBulletinRoomId(grpid), qs(name));
}

void SessionModel::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info,
                                           bool only_signature)
{
    const std::string roomId = IMBusinessMngr::GetRoomIdForSingleChat(info.uid);
    // A signature-only change is skipped because this slot takes nothing but the name from the
    // record.
    if (type == Orvan::DATA_CHANGED && !only_signature) {
        const int row = rowOf(roomId);
        if (row < 0)
            return;
        rowAt(row)->name = qs(info.name);
        repaintRow(row);
    } else if (type == Orvan::DATA_ADDED_BY_ACCEPT) {
        updateSession(roomId, Orvan::ROOM_TYPE_CHAT, 0, 0, tr("我们已经是好友了，现在开始对话吧！"), now(),
                      std::string(), {}, {});
        // Sent after updateSession, so a listener that looks the room up finds the new text.
        emit dataUpdated(roomId);
    }
}

void SessionModel::slotEvent_userInfoUpdate(Orvan::UserInfo userinfo, int errCode)
{
    if (errCode == 0)
        setRoomName(IMBusinessMngr::GetRoomIdForSingleChat(userinfo.uid), qs(userinfo.name));
}

void SessionModel::slotEvent_userNameChanged(uint uid, std::string name)
{
    if (!name.empty())
        setRoomName(IMBusinessMngr::GetRoomIdForSingleChat(uid), qs(name));
}

void SessionModel::slotEvent_offline(Orvan::OFFLINE)
{
    // Sets the same flag that appendRoom gives group rooms at load. Other room types are left
    // alone.
    for (SessionData& s : m_rows) {
        if (s.roomType == Orvan::ROOM_TYPE_GROUPCHAT)
            s.needsRefresh = true;
    }
}

// The settings come again at every sign-in, a reconnection's too: one that
// leaves the row as it is does not announce its unread messages again.
void SessionModel::slotEvent_roomAlert(std::string room_id, int alert, int)
{
    if (room_id == IMBusinessMngr::GetAllRoomJid())
        return;
    const SessionData* s = findSession(room_id);
    // An alert of 0 means muted. With alert 0 and a row already muted, both sides are true and
    // nothing happens; a room without a row goes on to setRoomMuted.
    if (s && s->muted == (alert == 0))
        return;
    setRoomMuted(room_id, alert == 0);
}

void SessionModel::slotEvent_msgCallback(std::string room_id, std::string msg_id, uint uid)
{
    const SessionData* s = findSession(room_id);
    // The row shows just its latest message, so recalling an older one must not replace the text.
    if (!s || s->msgId != msg_id)
        return;
    // The notice keeps the recalled message's id but takes the current server time.
    updateSession(room_id, s->roomType, uid, 1, recallText(uid), now(), msg_id, {}, {});
}
