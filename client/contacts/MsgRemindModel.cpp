#include "client/contacts/MsgRemindModel.h"

#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/RowRecordTexts.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "core/client/OrganizationMngr.h"

#include <QSize>

using namespace contacts;

namespace {

MsgRemindModel* g_remindModel = nullptr;

// Made on first use: the popup registers from its own file's start-up.
MsgRemindModel::PopupRefresh& popupRefresh()
{
    static MsgRemindModel::PopupRefresh refresh;
    return refresh;
}

void copySession(const SessionData& s, RemindMsg& r)
{
    r.kind = RemindMsg::Room;
    r.roomId = s.roomId;
    r.roomType = s.roomType;
    r.name = s.name;
    r.msgType = s.msgType;
    r.senderId = s.senderId;
    r.senderName = s.senderName;
    r.text = s.text;
    r.defaultName = s.defaultName;
    r.muted = s.muted;
    r.unreadCount = s.unreadCount;
    r.atUids = s.atUids;
    r.atNames = s.atNames;
    r.atMe = s.atMe;
    r.recalled = s.recalled;
}

} // namespace

MsgRemindModel* MsgRemindModel::instance(bool create)
{
    if (!g_remindModel && create)
        g_remindModel = new MsgRemindModel;
    return g_remindModel;
}

void MsgRemindModel::setPopupRefresh(PopupRefresh refresh)
{
    popupRefresh() = std::move(refresh);
}

MsgRemindModel::MsgRemindModel()
{
    registerRowRecordTexts();
    QtOrvanClient* client = QtOrvanClient::instance();
    const auto queued = Qt::QueuedConnection;
    connect(client, &QtOrvanClient::orgChanged, this, &MsgRemindModel::slotEvent_orgChanged, queued);
    connect(client, &QtOrvanClient::roomNameChanged, this, &MsgRemindModel::slotEvent_roomNameChanged,
            queued);
    connect(client, &QtOrvanClient::userPhotoUpdate, this, &MsgRemindModel::slotEvent_userPhotoUpdate,
            queued);
}

int MsgRemindModel::rowCount(const QModelIndex& parent) const
{
    // A list: its rows have no rows below them.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MsgRemindModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::SizeHintRole)
        return QSize(0, 60);
    if (role == Qt::DisplayRole)
        return QVariant::fromValue(m_rows[size_t(index.row())].get());
    return QVariant();
}

void MsgRemindModel::refreshPopup(bool shake)
{
    if (popupRefresh())
        popupRefresh()(shake);
}

int MsgRemindModel::findRoomRemind(const std::string& roomId) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->kind == RemindMsg::Room && m_rows[i]->roomId == roomId)
            return int(i);
    }
    return -1;
}

int MsgRemindModel::findInviteRow(int category) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->kind == RemindMsg::Invite && m_rows[i]->category == category)
            return int(i);
    }
    return -1;
}

int MsgRemindModel::findOtherRemind(int id) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->kind == RemindMsg::Other && m_rows[i]->id == id)
            return int(i);
    }
    return -1;
}

void MsgRemindModel::moveToTop(int row)
{
    if (row == 0) {
        repaintRow(0);
        return;
    }
    if (!beginMoveRows(QModelIndex(), row, row, QModelIndex(), 0))
        return;
    std::unique_ptr<RemindMsg> moved = std::move(m_rows[size_t(row)]);
    m_rows.erase(m_rows.begin() + row);
    m_rows.insert(m_rows.begin(), std::move(moved));
    endMoveRows();
}

void MsgRemindModel::insertTop(std::unique_ptr<RemindMsg> remind)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.insert(m_rows.begin(), std::move(remind));
    endInsertRows();
}

void MsgRemindModel::removeRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void MsgRemindModel::repaintRow(int row)
{
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

void MsgRemindModel::updateRoomRemind(const SessionData* session)
{
    if (!session || session->roomType == Orvan::ROOM_TYPE_MYDEVICE || session->unreadCount < 1 ||
        (session->muted && !session->atMe))
        return;
    const int row = findRoomRemind(session->roomId);
    if (row < 0) {
        auto remind = std::make_unique<RemindMsg>();
        copySession(*session, *remind);
        insertTop(std::move(remind));
    } else {
        copySession(*session, *m_rows[size_t(row)]);
        moveToTop(row);
    }
    Orvan::RoomMsg stored;
    const bool shake = session->msgType == 10000 && QtOrvanClient::instance()->IsAfterLogin(session->time) &&
                       !(im()->GetRoomMsg(session->msgId, stored) && stored.read == 2);
    refreshPopup(shake);
}

void MsgRemindModel::updateRoomCount(int count, const std::string& roomId)
{
    Orvan::RoomInfo room;
    if (!im()->GetRoomInfo(roomId, room) || room.type == Orvan::ROOM_TYPE_MYDEVICE || count == 0)
        return;
    const bool muted = !im()->GetRoomAlert(roomId);
    const int row = findRoomRemind(roomId);
    if (row < 0 || (muted && !m_rows[size_t(row)]->atMe))
        return;
    m_rows[size_t(row)]->unreadCount = count;
    moveToTop(row);
}

void MsgRemindModel::removeRoomRemind(const std::string& roomId)
{
    const int row = findRoomRemind(roomId);
    if (row < 0)
        return;
    removeRow(row);
    refreshPopup();
}

int MsgRemindModel::setRoomName(const std::string& roomId, const QString& name)
{
    const int row = findRoomRemind(roomId);
    if (row < 0)
        return -1;
    m_rows[size_t(row)]->name = name;
    repaintRow(row);
    return row;
}

void MsgRemindModel::addInviteRemind(int category, uint32_t id)
{
    auto entry = m_invites.find(category);
    if (entry == m_invites.end()) {
        m_invites[category] = {id};
        auto remind = std::make_unique<RemindMsg>();
        remind->kind = RemindMsg::Invite;
        remind->category = category;
        remind->count = 1;
        insertTop(std::move(remind));
    } else {
        const int row = findInviteRow(category);
        if (entry->second.insert(id).second && row >= 0)
            ++m_rows[size_t(row)]->count;
        if (row >= 0)
            moveToTop(row);
    }
    refreshPopup();
}

void MsgRemindModel::removeInviteRemind(int category, uint32_t id)
{
    auto entry = m_invites.find(category);
    if (entry == m_invites.end() || (id != 0 && entry->second.count(id) == 0))
        return;
    entry->second.erase(id);
    const int row = findInviteRow(category);
    if (row < 0)
        return;
    if (id != 0) {
        --m_rows[size_t(row)]->count;
        if (!entry->second.empty()) {
            repaintRow(row);
            refreshPopup();
            return;
        }
    }
    m_invites.erase(entry);
    removeRow(row);
    refreshPopup();
}

void MsgRemindModel::addOtherRemind(const RemindMsg& remind)
{
    if (remind.kind != RemindMsg::Other)
        return;
    const int row = findOtherRemind(remind.id);
    if (row >= 0) {
        *m_rows[size_t(row)] = remind;
        repaintRow(row);
        return;
    }
    insertTop(std::make_unique<RemindMsg>(remind));
    refreshPopup();
}

void MsgRemindModel::removeOtherRemind(int id)
{
    const int row = findOtherRemind(id);
    if (row >= 0)
        removeRow(row);
    refreshPopup();
}

void MsgRemindModel::ignoreRemind(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= rowCount())
        return;
    RemindMsg& remind = *m_rows[size_t(index.row())];
    if (remind.kind == RemindMsg::Room) {
        const std::string roomId = remind.roomId;
        if (SessionModel* sessions = SessionModel::instance(false))
            sessions->markRoomRead(roomId);
        removeRoomRemind(roomId);
    } else if (remind.kind == RemindMsg::Other && remind.action) {
        remind.action(remind.id);
    }
}

void MsgRemindModel::clearAll(bool apply)
{
    beginResetModel();
    std::vector<std::unique_ptr<RemindMsg>> rows = std::move(m_rows);
    m_rows.clear();
    for (const auto& remind : rows) {
        if (apply && remind->kind == RemindMsg::Room) {
            if (SessionModel* sessions = SessionModel::instance(false))
                sessions->markRoomRead(remind->roomId);
        } else if (apply && remind->kind == RemindMsg::Other && remind->action) {
            remind->action(remind->id);
        } else if (remind->kind == RemindMsg::Invite) {
            m_invites.erase(remind->category);
        }
    }
    endResetModel();
}

void MsgRemindModel::slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint, std::string)
{
    auto entry = m_invites.find(RemindMsg::OrgInvites);
    if (type != Orvan::DATA_CHANGED || entry == m_invites.end())
        return;
    OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
    std::vector<uint32_t> gone;
    for (uint32_t grpid : entry->second) {
        if (!orgs->IsLocalOrgInvite(grpid))
            gone.push_back(grpid);
    }
    for (uint32_t grpid : gone)
        removeInviteRemind(RemindMsg::OrgInvites, grpid);
}

void MsgRemindModel::slotEvent_roomNameChanged(std::string room_id, std::string room_name, uint)
{
    const int row = findRoomRemind(room_id);
    if (row < 0)
        return;
    m_rows[size_t(row)]->name = qs(room_name);
    m_rows[size_t(row)]->defaultName = false;
    repaintRow(row);
}

void MsgRemindModel::slotEvent_userPhotoUpdate(uint, int) {}
