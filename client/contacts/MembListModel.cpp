/*
 * Keeps a room's members in a linked list, mirrored by m_rows for access by row number and m_uids
 * for membership tests. A replacement runs clearMembers, append for each member and then
 * sortMembers, which announces a reset; a single insertion or removal changes all three containers
 * between its begin and end calls. List elements do not move, even when sorted, so a pointer from
 * data or findMember holds until that member is removed or the list is cleared.
 */
#include "client/contacts/MembListModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/RowRecordTexts.h"
#include "core/client/UserMngr.h"

namespace {

bool byPinyin(const RoomMemb& a, const RoomMemb& b)
{
    return a.pinyin < b.pinyin;
}

} // namespace

MembListModel::MembListModel(QObject* parent) : QAbstractListModel(parent)
{
    qRegisterMetaType<RoomMemb*>("RoomMemb*");
    registerRowRecordTexts();
}

MembListModel::~MembListModel() = default;

int MembListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MembListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(m_rows.size()))
        return QVariant();
    return QVariant::fromValue(m_rows[size_t(index.row())]);
}

void MembListModel::clearMembers()
{
    if (m_members.empty())
        return;
    beginResetModel();
    m_members.clear();
    m_rows.clear();
    m_uids.clear();
    endResetModel();
}

// Fills the list and the uid set only. rowCount reads m_rows, so the new members stay out of the
// views until sortMembers has run.
void MembListModel::append(uint32_t uid, const QString& name)
{
    m_members.push_back(RoomMemb{uid, name, contacts::pinyinOf(name)});
    m_uids.insert(uid);
}

void MembListModel::sortMembers()
{
    // The reset encloses both the sort and the rebuilt row table, as any row may now stand for
    // another member.
    beginResetModel();
    m_members.sort(byPinyin); // std::list::sort is stable
    indexRows();
    endResetModel();
}

void MembListModel::indexRows()
{
    m_rows.clear();
    m_rows.reserve(m_members.size());
    for (RoomMemb& member : m_members)
        m_rows.push_back(&member);
}

void MembListModel::setMemberIds(const std::vector<uint32_t>& uids)
{
    clearMembers();
    UserMngr* users = QtOrvanClient::instance()->UsrMngr();
    // Without a user manager the members are still listed, with empty names.
    for (const uint32_t uid : uids)
        append(uid, QString::fromStdString(users ? users->GetUserNameFromDB(uid) : std::string()));
    sortMembers();
}

void MembListModel::setMembers(const std::vector<std::pair<uint32_t, std::string>>& members)
{
    clearMembers();
    for (const auto& member : members) {
        append(member.first, QString::fromStdString(member.second));
        AvatarMgr::instance(true)->requestAvatar(member.first, true);
    }
    sortMembers();
}

bool MembListModel::addMember(uint32_t uid, const QString& name)
{
    if (hasMember(uid))
        return false;
    RoomMemb member{uid, name, contacts::pinyinOf(name)};
    AvatarMgr::instance(true)->requestAvatar(uid, true);
    int row = 0;
    auto at = m_members.begin();
    // Passes smaller and equal keys, so a newcomer lands behind its equals as in the stable sort:
    // with keys a, b, b, c a new b gets row 3.
    while (at != m_members.end() && !(member.pinyin < at->pinyin)) {
        ++at;
        ++row;
    }
    beginInsertRows(QModelIndex(), row, row);
    const auto added = m_members.insert(at, member);
    m_rows.insert(m_rows.begin() + row, &*added);
    m_uids.insert(uid);
    endInsertRows();
    return true;
}

// When the uid is absent, row ends up as the member count, so callers must check for the end
// iterator before using it.
std::list<RoomMemb>::iterator MembListModel::find(uint32_t uid, int* row)
{
    *row = 0;
    auto it = m_members.begin();
    while (it != m_members.end() && it->uid != uid) {
        ++it;
        ++*row;
    }
    return it;
}

bool MembListModel::setMemberName(uint32_t uid, const QString& name)
{
    int row = 0;
    auto it = find(uid, &row);
    if (it == m_members.end())
        return false;
    // The pinyin key is left alone, so the list stays ordered by its keys and addMember's walk
    // still works.
    it->name = name;
    emit dataChanged(index(row), index(row));
    return true;
}

bool MembListModel::removeMember(uint32_t uid)
{
    int row = 0;
    auto it = find(uid, &row);
    if (it == m_members.end())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    // The row's pointer goes before the list element it points to is destroyed.
    m_rows.erase(m_rows.begin() + row);
    m_members.erase(it);
    m_uids.erase(uid);
    endRemoveRows();
    return true;
}

RoomMemb* MembListModel::findMember(uint32_t uid)
{
    int row = 0;
    auto it = find(uid, &row);
    return it == m_members.end() ? nullptr : &*it;
}
