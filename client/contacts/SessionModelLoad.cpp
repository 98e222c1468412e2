// Loading the rows and the texts that the rows show.
#include "client/contacts/SessionModel.h"

#include "client/app/AvatarMgr.h"
#include "client/chat/ChatMsgItem.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MsgRemindModel.h"
#include "common/util/OHelperTime.h"

using namespace contacts;

// The connections are queued, so a slot runs from the event loop of the model's thread after the
// emitting call has returned. Qt copies the arguments for that, which is why the slots take them
// by value and why their types must be known to the meta-type system.
void SessionModel::connectEvents()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const auto queued = Qt::QueuedConnection;
    connect(client, &QtOrvanClient::roomCreate, this, &SessionModel::slotEvent_roomCreate, queued);
    connect(client, &QtOrvanClient::roomNameChanged, this, &SessionModel::slotEvent_roomNameChanged, queued);
    connect(client, &QtOrvanClient::orgChanged, this, &SessionModel::slotEvent_orgChanged, queued);
    connect(client, &QtOrvanClient::friendChanged, this, &SessionModel::slotEvent_friendChanged, queued);
    connect(client, &QtOrvanClient::userInfoUpdate, this, &SessionModel::slotEvent_userInfoUpdate, queued);
    connect(client, &QtOrvanClient::userNameChanged, this, &SessionModel::slotEvent_userNameChanged, queued);
    connect(client, &QtOrvanClient::offline, this, &SessionModel::slotEvent_offline, queued);
    connect(client, &QtOrvanClient::roomAlert, this, &SessionModel::slotEvent_roomAlert, queued);
    connect(client, &QtOrvanClient::msgCallback, this, &SessionModel::slotEvent_msgCallback, queued);
}

// Builds the rows from the core's active rooms and then adds the last mass message, if there is
// one. appendRoom sends no insert signals, so the reset at the end is what makes attached views
// read the rows.
void SessionModel::load()
{
    for (const Orvan::RoomInfo& room : im()->GetRoomList()) {
        if (room.active)
            appendRoom(room);
    }
    Orvan::RoomMsg mass;
    if (im()->GetLastMultiSendMsg(mass))
        updateMassSendSession(Orvan::ROOM_TYPE_MASSCHAT, mass.type, qs(mass.text), uint64_t(mass.time));
    beginResetModel();
    endResetModel();
}

void SessionModel::appendRoom(const Orvan::RoomInfo& room)
{
    SessionData s;
    s.roomId = room.id;
    s.roomType = room.type;
    s.name = qs(room.name);
    // Any value from 1 up counts as pinned.
    s.topMost = room.topmost >= 1;
    s.unreadCount = im()->GetCountOfUnreadMsgs(room.id);
    // The same reading as in slotEvent_roomAlert: 0 is muted.
    s.muted = room.alert == 0;
    // Holds a bulletin room's stored name while the default name is tried first. With "A" stored
    // and "B" as default the row shows "B"; with an empty default it shows "A".
    QString storedName;
    switch (room.type) {
    case Orvan::ROOM_TYPE_CHAT:
        AvatarMgr::instance(true)->requestAvatar(IMBusinessMngr::GetSingleChatToUserId(room.id), true);
        break;
    case Orvan::ROOM_TYPE_GROUPCHAT:
        s.needsRefresh = true;
        break;
    case Orvan::ROOM_TYPE_BULLETIN:
        storedName = s.name;
        // Clearing the name sends bulletin rooms into the default-name branch below.
        s.name.clear();
        break;
    case Orvan::ROOM_TYPE_MYDEVICE:
        s.name = tr("我的手机");
        break;
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        s.name = tr("我的客服");
        break;
    default:
        break;
    }
    if (s.name.isEmpty()) {
        s.name = qs(im()->GetRoomDefaultName(room.id, Orvan::ROOM_TYPE(room.type)));
        if (s.name.isEmpty() && room.type == Orvan::ROOM_TYPE_BULLETIN)
            s.name = storedName;
        // Set even when a bulletin row has fallen back to its stored name.
        s.defaultName = true;
    }
    Orvan::RoomMsg latest;
    // A room without messages still gets a row, with sender, time and text left as SessionData
    // starts them.
    if (im()->GetLatestMsg(room.id, latest)) {
        s.senderId = latest.from_uid;
        s.senderName = senderNameOf(latest.from_uid);
        s.time = uint64_t(latest.time);
        s.msgType = latest.type;
        s.text = summaryOf(latest, false);
        // The value 2 is also what summaryOf tests to show the recall text.
        s.recalled = latest.read == 2;
    }
    m_rows.push_back(std::move(s));
}

// Brings the row in line with the room's latest message and name, inserting it if it is not there.
// Returns false, with nothing changed, when the room has no message.
bool SessionModel::reloadRoomSession(const std::string& roomId)
{
    Orvan::RoomMsg latest;
    if (!im()->GetLatestMsg(roomId, latest))
        return false;
    const QString text = summaryOf(latest, false);
    const int row = rowOf(roomId);
    if (row < 0)
        return insertSession(roomId, 0, latest.from_uid, latest.type, text, uint64_t(latest.time), latest.id,
                             latest.at_uids, latest.at_names);
    applyUpdate(row, latest.from_uid, latest.type, text, uint64_t(latest.time), latest.id, latest.at_uids,
                latest.at_names);
    // Looked up by id again, because the row number was taken before applyUpdate and need not hold
    // after it.
    SessionData* s = findSession(roomId);
    Orvan::RoomInfo room;
    QString name = s->name;
    if (im()->GetRoomInfo(roomId, room)) {
        if (room.name.empty()) {
            // A default name is shown without touching defaultName; a name from the core clears
            // that flag.
            name = qs(im()->GetRoomDefaultName(roomId, Orvan::ROOM_TYPE(room.type)));
        } else {
            name = qs(room.name);
            s->defaultName = false;
        }
    }
    // Runs in every case. If the core does not know the room, the row's present name is passed
    // back.
    setRoomName(roomId, name);
    return true;
}

// Unlike reloadRoomSession, this inserts no row and leaves the name alone, and a bulletin shows
// its bare title. It returns false if the message or the row is missing.
bool SessionModel::refreshLatestMsg(const std::string& roomId)
{
    Orvan::RoomMsg latest;
    if (!im()->GetLatestMsg(roomId, latest))
        return false;
    const int row = rowOf(roomId);
    if (row < 0)
        return false;
    applyUpdate(row, latest.from_uid, latest.type, summaryOf(latest, true), uint64_t(latest.time), latest.id,
                latest.at_uids, latest.at_names);
    return true;
}

// The order of the tests matters: types 8 and 10000 are settled before the recall mark, so a
// message of type 10000 with read 2 still shows the reminder text. A bulletin titled "X" gives
// "[公告]X", or "X" when bareBulletinTitle is set.
QString SessionModel::summaryOf(const Orvan::RoomMsg& msg, bool bareBulletinTitle) const
{
    if (msg.type == 8)
        return bareBulletinTitle ? bulletinTitle(msg.text) : tr("[公告]") + bulletinTitle(msg.text);
    if (msg.type == 10000)
        return reminderText(msg.room_id, msg.from_uid);
    if (msg.read == 2)
        return recallText(msg.from_uid);
    return qs(msg.text);
}

QString SessionModel::reminderText(const std::string& roomId, uint32_t senderId) const
{
    if (isOtherUser(senderId))
        return tr("提醒你有未读消息");
    // For one's own reminder the sender is oneself, so the other person has to come from the room
    // id.
    return tr("你提醒%1有未读消息").arg(getUserName(IMBusinessMngr::GetSingleChatToUserId(roomId)));
}

QString SessionModel::bulletinTitle(const std::string& html) const
{
    return qs(im()->HtmlCode2BulletinMsgDetail(html).title);
}

QString SessionModel::senderNameOf(uint32_t senderId)
{
    return isOtherUser(senderId) ? getUserName(senderId) : myName();
}

// Uid 0 counts as the user's own, as it does in recallText.
bool SessionModel::isOtherUser(uint32_t senderId)
{
    return senderId != 0 && senderId != myUid();
}

QString SessionModel::recallText(uint32_t uid)
{
    // Uid 0 or one's own gives "您 撤回了一条消息"; another uid puts that user's name in front.
    const QString who = uid == 0 || uid == myUid() ? tr("您") : getUserName(uid);
    return tr("%1 撤回了一条消息").arg(who);
}
