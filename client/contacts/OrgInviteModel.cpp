#include "client/contacts/OrgInviteModel.h"

#include "client/app/QtOrvanClient.h"
#include "core/client/OrganizationMngr.h"

#include <QSize>

namespace {

OrgInviteModel* s_orgInvites = nullptr;

} // namespace

OrgInviteModel::OrgInviteModel(QObject* parent) : QAbstractListModel(parent)
{
    qRegisterMetaType<OrgInviteData*>("OrgInviteData*");
    s_orgInvites = this;
    beginResetModel();
    for (const Orvan::OrgInvite& invite : QtOrvanClient::instance()->OrgMngr()->GetOrgInviteList()) {
        m_invites.emplace_back();
        m_invites.back().assign(invite);
    }
    endResetModel();
}

OrgInviteModel::~OrgInviteModel()
{
    if (s_orgInvites == this)
        s_orgInvites = nullptr;
}

OrgInviteModel* OrgInviteModel::current()
{
    return s_orgInvites;
}

int OrgInviteModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_invites.size());
}

QVariant OrgInviteModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_invites.size()))
        return QVariant();
    auto it = std::next(m_invites.begin(), index.row());
    switch (role) {
    case Qt::SizeHintRole:
        return QSize(400, 135);
    case InviteRole:
        return QVariant::fromValue(const_cast<OrgInviteData*>(&*it));
    case HandledRole:
        return it->handled;
    default:
        return QVariant();
    }
}

void OrgInviteModel::addInvite(const OrgInviteData& invite)
{
    auto pending = std::find_if(m_invites.begin(), m_invites.end(), [&invite](const OrgInviteData& d) {
        return !d.handled && d.groupId == invite.groupId;
    });
    if (pending == m_invites.end()) {
        beginInsertRows(QModelIndex(), 0, 0);
        m_invites.push_front(invite);
        m_invites.front().handled = false;
        endInsertRows();
        emit rowWidgetWanted(&m_invites.front(), index(0, 0));
        return;
    }
    const int row = int(std::distance(m_invites.begin(), pending));
    if (row == 0)
        return;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), 0);
    m_invites.splice(m_invites.begin(), m_invites, pending);
    endMoveRows();
}

int OrgInviteModel::markHandled(unsigned groupId)
{
    int row = 0;
    for (OrgInviteData& d : m_invites) {
        if (!d.handled && d.groupId == groupId) {
            d.handled = true;
            return row;
        }
        ++row;
    }
    return -1;
}

void OrgInviteModel::clearAll()
{
    if (m_invites.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_invites.size()) - 1);
    m_invites.clear();
    endRemoveRows();
}
