#include "client/contacts/SessionModel.h"

#include "client/app/ShellWindows.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/RowRecordTexts.h"

using namespace contacts;

namespace {

SessionModel* g_model = nullptr;

// The chat views' actions reach the sessions through the shell's entries.
const bool g_entries = [] {
    shellWindows().updateSession = [](const std::string& roomId, int kind, const QString& text, uint64_t time,
                                      const std::string& msgId) {
        SessionModel::instance(true)->updateSession(roomId, 0, 0, kind, text, time, msgId, {}, {});
    };
    shellWindows().refreshSession = [](const std::string& roomId) {
        SessionModel* sessions = SessionModel::instance(true);
        if (sessions->findSession(roomId))
            sessions->refreshLatestMsg(roomId);
    };
    return true;
}();

bool holdsMe(const std::vector<uint32_t>& uids)
{
    const uint32_t me = myUid();
    for (uint32_t uid : uids) {
        if (uid == me)
            return true;
    }
    return false;
}

} // namespace

SessionModel* SessionModel::instance(bool create)
{
    if (!g_model && create) {
        g_model = new SessionModel;
        g_model->connectEvents();
        g_model->load();
    }
    return g_model;
}

SessionModel::SessionModel()
{
    registerRowRecordTexts();
}

SessionModel::~SessionModel()
{
    if (g_model == this)
        g_model = nullptr;
}

int SessionModel::rowCount(const QModelIndex& parent) const
{
    // A list: its rows have no rows below them.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SessionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return QVariant();
    auto it = const_cast<SessionModel*>(this)->rowAt(index.row());
    return QVariant::fromValue(&*it);
}

SessionModel::Rows::iterator SessionModel::rowAt(int row)
{
    auto it = m_rows.begin();
    std::advance(it, row);
    return it;
}

int SessionModel::rowOf(const std::string& roomId) const
{
    int row = 0;
    for (const SessionData& s : m_rows) {
        if (s.roomType != Orvan::ROOM_TYPE_MASSCHAT && s.roomId == roomId)
            return row;
        ++row;
    }
    return -1;
}

int SessionModel::rowOfMassRow() const
{
    int row = 0;
    for (const SessionData& s : m_rows) {
        if (s.roomType == Orvan::ROOM_TYPE_MASSCHAT)
            return row;
        ++row;
    }
    return -1;
}

int SessionModel::placementRow(uint64_t time, int from) const
{
    int row = 0;
    for (const SessionData& s : m_rows) {
        if (row >= from && !s.topMost && s.time < time)
            return row;
        ++row;
    }
    return row;
}

SessionData& SessionModel::insertRow(SessionData session)
{
    const int row = placementRow(session.time, 0);
    beginInsertRows(QModelIndex(), row, row);
    SessionData& placed = *m_rows.insert(rowAt(row), std::move(session));
    endInsertRows();
    return placed;
}

void SessionModel::moveRow(int from, int to)
{
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to))
        return;
    const auto source = rowAt(from);
    const auto target = to >= rowCount() ? m_rows.end() : rowAt(to);
    m_rows.splice(target, m_rows, source);
    endMoveRows();
}

void SessionModel::placeRow(int row)
{
    const SessionData& s = *rowAt(row);
    const int target = s.topMost ? 0 : placementRow(s.time, 0);
    if (target != row && target != row + 1)
        moveRow(row, target);
}

void SessionModel::repaintRow(int row)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

SessionData* SessionModel::findSession(const std::string& roomId)
{
    const int row = rowOf(roomId);
    return row < 0 ? nullptr : &*rowAt(row);
}

bool SessionModel::updateSession(const std::string& roomId, int eventRoomType, uint32_t senderId, int msgType,
                                 const QString& text, uint64_t time, const std::string& msgId,
                                 const std::vector<uint32_t>& atUids, const std::vector<std::string>& atNames)
{
    if (msgType == 0)
        im()->WriteEvent(roomId, Orvan::ROOM_TYPE(eventRoomType), text.toStdString());
    const int row = rowOf(roomId);
    if (row >= 0) {
        applyUpdate(row, senderId, msgType, text, time, msgId, atUids, atNames);
        return true;
    }
    return insertSession(roomId, eventRoomType, senderId, msgType, text, time, msgId, atUids, atNames);
}

void SessionModel::applyUpdate(int row, uint32_t senderId, int msgType, const QString& text, uint64_t time,
                               const std::string& msgId, const std::vector<uint32_t>& atUids,
                               const std::vector<std::string>& atNames)
{
    SessionData& s = *rowAt(row);
    s.senderId = senderId;
    s.senderName = senderNameOf(senderId);
    const bool fromOther = isOtherUser(senderId);
    s.time = time;
    s.msgType = msgType;
    s.text = msgType == 10000 ? reminderText(s.roomId, senderId) : text;
    s.muted = !im()->GetRoomAlert(s.roomId);
    s.msgId = msgId;
    Orvan::RoomMsg stored;
    s.recalled = !msgId.empty() && im()->GetRoomMsg(msgId, stored) && stored.read == 2;
    if (!atUids.empty() && holdsMe(atUids)) {
        s.atMe = true;
        s.atUids = atUids;
        s.atNames = atNames;
    } else if (!atUids.empty()) {
        if (!holdsMe(s.atUids)) {
            s.atMe = false;
            s.atUids.clear();
            s.atNames.clear();
        }
    } else {
        s.atMe = s.atMe && holdsMe(s.atUids);
    }
    if (fromOther)
        MsgRemindModel::instance(true)->updateRoomRemind(&s);
    repaintRow(row);
    placeRow(row);
}

bool SessionModel::insertSession(const std::string& roomId, int, uint32_t senderId, int msgType,
                                 const QString& text, uint64_t time, const std::string& msgId,
                                 const std::vector<uint32_t>& atUids, const std::vector<std::string>& atNames)
{
    Orvan::RoomInfo room;
    if (!im()->GetRoomInfo(roomId, room))
        return false;
    SessionData s;
    s.roomId = roomId;
    s.name = qs(room.name);
    if (room.type == Orvan::ROOM_TYPE_MYDEVICE)
        s.name = tr("我的手机");
    else if (room.type == Orvan::ROOM_TYPE_CUSTOMER_SERVICE)
        s.name = tr("我的客服");
    if (s.name.isEmpty()) {
        s.name = qs(im()->GetRoomDefaultName(roomId, Orvan::ROOM_TYPE(room.type)));
        s.defaultName = true;
    }
    s.roomType = room.type;
    s.senderId = senderId;
    s.senderName = senderNameOf(senderId);
    s.time = time;
    s.msgType = msgType;
    s.text = text;
    s.muted = !im()->GetRoomAlert(roomId);
    s.msgId = msgId;
    s.atUids = atUids;
    s.atNames = atNames;
    s.atMe = holdsMe(atUids);
    SessionData& placed = insertRow(std::move(s));
    if (isOtherUser(senderId)) {
        placed.unreadCount = im()->GetCountOfUnreadMsgs(roomId);
        MsgRemindModel::instance(true)->updateRoomRemind(&placed);
    }
    return true;
}

bool SessionModel::updateMassSendSession(int roomType, int msgType, const QString& text, uint64_t time)
{
    const int row = rowOfMassRow();
    if (row >= 0) {
        SessionData& s = *rowAt(row);
        s.time = time;
        s.msgType = msgType;
        s.text = text;
        repaintRow(row);
        placeRow(row);
        return true;
    }
    SessionData s;
    s.roomType = roomType;
    s.name = tr("群发消息");
    s.time = time;
    s.msgType = msgType;
    s.text = text;
    insertRow(std::move(s));
    return false;
}

bool SessionModel::onLatestMessage(const Orvan::RoomMsg& msg)
{
    if (!msg.mass_uids.empty())
        return updateMassSendSession(Orvan::ROOM_TYPE_MASSCHAT, msg.type, qs(msg.text), uint64_t(msg.time));
    const QString text = msg.type == 8 ? tr("[公告]") + bulletinTitle(msg.text) : qs(msg.text);
    return updateSession(msg.room_id, 0, msg.from_uid, msg.type, text, uint64_t(msg.time), msg.id,
                         msg.at_uids, msg.at_names);
}

bool SessionModel::removeSession(const std::string& roomId)
{
    const int row = rowOf(roomId);
    if (row < 0)
        return false;
    im()->SetRoomActive(roomId, 0);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(rowAt(row));
    endRemoveRows();
    return true;
}

bool SessionModel::markRoomRead(const std::string& roomId)
{
    const int row = rowOf(roomId);
    if (row < 0)
        return false;
    SessionData& s = *rowAt(row);
    im()->SetRoomLastRecvedMsgRead(roomId, Orvan::ROOM_TYPE(s.roomType), true);
    s.unreadCount = 0;
    repaintRow(row);
    return true;
}

void SessionModel::setRoomMuted(const std::string& roomId, bool muted)
{
    const int row = rowOf(roomId);
    if (row < 0)
        return;
    SessionData& s = *rowAt(row);
    s.muted = muted;
    repaintRow(row);
    if (muted && !s.atMe) {
        if (s.unreadCount > 0)
            MsgRemindModel::instance(true)->removeRoomRemind(roomId);
    } else {
        MsgRemindModel::instance(true)->updateRoomRemind(&s);
    }
}

bool SessionModel::setRoomName(const std::string& roomId, const QString& name)
{
    const int row = rowOf(roomId);
    if (row < 0)
        return false;
    SessionData& s = *rowAt(row);
    if (!name.isEmpty())
        s.name = name;
    repaintRow(row);
    MsgRemindModel::instance(true)->setRoomName(roomId, s.name);
    return true;
}

bool SessionModel::setTopMost(const std::string& roomId, bool pinned)
{
    const int row = rowOf(roomId);
    if (row < 0)
        return false;
    int at = row;
    if (pinned && row != 0) {
        moveRow(row, 0);
        at = 0;
    } else if (!pinned) {
        const int target = placementRow(rowAt(row)->time, row + 1);
        if (target != row + 1) {
            moveRow(row, target);
            at = target - 1;
        }
    }
    rowAt(at)->topMost = pinned;
    repaintRow(at);
    return true;
}

void SessionModel::clearMentions(const std::string& roomId)
{
    const int row = rowOf(roomId);
    if (row < 0)
        return;
    SessionData& s = *rowAt(row);
    if (!s.atMe && s.atUids.empty() && s.atNames.empty())
        return;
    s.atMe = false;
    s.atUids.clear();
    s.atNames.clear();
    repaintRow(row);
}

bool SessionModel::updateRoomIfNeeded(const std::string& roomId)
{
    SessionData* s = findSession(roomId);
    if (!s)
        return false;
    if (s->needsRefresh) {
        im()->UpdateRoom(roomId);
        s->needsRefresh = false;
    }
    return true;
}

void SessionModel::refreshUnread(const std::string& roomId)
{
    if (roomId == IMBusinessMngr::GetRoomIdForSingleChat(myUid()))
        return;
    const int row = rowOf(roomId);
    if (row < 0)
        return;
    SessionData& s = *rowAt(row);
    const bool muted = !im()->GetRoomAlert(roomId);
    const int unread = im()->GetCountOfUnreadMsgs(roomId);
    // The core announces the count with each message it stores, also while it
    // fetches the history of a room whose chat has closed: a count that stays
    // as it was changes and repaints nothing.
    const bool changed = muted != s.muted || unread != s.unreadCount;
    s.muted = muted;
    s.unreadCount = unread;
    if (changed)
        repaintRow(row);
    if (s.unreadCount < 1) {
        clearMentions(roomId);
        MsgRemindModel::instance(true)->removeRoomRemind(roomId);
    } else if (changed) {
        MsgRemindModel::instance(true)->updateRoomCount(s.unreadCount, roomId);
    }
}
