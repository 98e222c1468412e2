/*
 * Keeps the invitations in a list whose order is the row order, and registers itself as the
 * current model so that other code can reach it. Handled rows stay in the list but are skipped by
 * uid lookups, which is how one user can have old answered rows beside a single open one.
 */
#include "client/contacts/FriendInviteModel.h"

#include "client/contacts/ContactsCore_p.h"
#include "core/client/UserMngr.h"

#include <QSize>

#include <iterator>

namespace {

FriendInviteModel* s_friendInvites = nullptr;

} // namespace

FriendInviteModel::FriendInviteModel()
{
    s_friendInvites = this;
    beginResetModel();
    // These rows raise no rowWidgetWanted, as nothing can be connected yet during construction;
    // the owner has to go through them itself.
    for (const Orvan::FriendInvite& invite : QtOrvanClient::instance()->UsrMngr()->GetFriendInviteList()) {
        m_invites.emplace_back();
        m_invites.back().uid = invite.uid;
        m_invites.back().name = contacts::qs(invite.name);
    }
    endResetModel();
}

FriendInviteModel::~FriendInviteModel()
{
    // Clears the pointer only if it still names this model, so a newer one stays registered.
    if (s_friendInvites == this)
        s_friendInvites = nullptr;
}

FriendInviteModel* FriendInviteModel::current()
{
    return s_friendInvites;
}

int FriendInviteModel::rowCount(const QModelIndex& parent) const
{
    // A list: its rows have no rows below them.
    return parent.isValid() ? 0 : int(m_invites.size());
}

QVariant FriendInviteModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_invites.size()))
        return QVariant();
    const FriendInviteNode& row = *std::next(m_invites.begin(), index.row());
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(400, 135);
    case UidRole:
        return row.uid;
    case NameRole:
        return row.name;
    case HandledRole:
        return row.handled;
    default:
        return QVariant();
    }
}

int FriendInviteModel::findUnhandled(uint32_t uid) const
{
    int row = 0;
    for (const FriendInviteNode& invite : m_invites) {
        if (!invite.handled && invite.uid == uid)
            return row;
        ++row;
    }
    return -1;
}

void FriendInviteModel::addInvite(const FriendInviteNode& invite)
{
    const int row = findUnhandled(invite.uid);
    if (row < 0) {
        beginInsertRows(QModelIndex(), 0, 0);
        m_invites.push_front(invite);
        // The copied node may carry the state and parent of the list it came from; here it starts
        // open and without a parent.
        m_invites.front().handled = false;
        m_invites.front().parent = nullptr;
        endInsertRows();
        // Sent after endInsertRows, so the index given already refers to the new row 0.
        emit rowWidgetWanted(invite.uid, invite.name, index(0, 0));
        return;
    }
    // Already on top; Qt rejects a move of a row onto its own place.
    if (row == 0)
        return;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), 0);
    // The node is relinked, not copied: raising row 2 of a, b, c gives c, a, b.
    m_invites.splice(m_invites.begin(), m_invites, std::next(m_invites.begin(), row));
    endMoveRows();
}

int FriendInviteModel::markHandled(uint32_t uid)
{
    const int row = findUnhandled(uid);
    // From now on removeInvite no longer finds this row, and a new invitation from the same user
    // gets a row of its own.
    if (row >= 0)
        std::next(m_invites.begin(), row)->handled = true;
    return row;
}

void FriendInviteModel::removeInvite(uint32_t uid)
{
    const int row = findUnhandled(uid);
    if (row >= 0)
        removeRow(row);
}

void FriendInviteModel::removeRow(int row)
{
    if (row < 0 || row >= int(m_invites.size()))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_invites.erase(std::next(m_invites.begin(), row));
    endRemoveRows();
}

void FriendInviteModel::clearAll()
{
    // An empty list would announce the invalid range 0 to -1.
    if (m_invites.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_invites.size()) - 1);
    m_invites.clear();
    endRemoveRows();
}
