/*
 * Builds the contact tree from four headers under one root and keeps it in step with the client's
 * friend and invitation events. A starred friend has two records, one under m_friends and a copy
 * under m_starred, so changes start from m_friends and are carried to the copy. Each group owns
 * its records in entries and lists their addresses, in the same order, in children, which is what
 * the base class reads. The starred and new-friends headers are top-level rows only while they
 * have content.
 */
#include "client/contacts/FriendModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/CoreManagers.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/FriendInviteModel.h"
#include "client/contacts/MsgRemindModel.h"
#include "core/client/UserMngr.h"

#include <algorithm>

namespace {

FriendModel* s_friendModel = nullptr;

using managers::users;

// Returns the list's end when the uid is absent; works on friend entries and invitations alike, as
// both have a uid.
template <class List> auto findUid(List& list, uint32_t uid)
{
    return std::find_if(list.begin(), list.end(), [uid](const auto& entry) { return entry.uid == uid; });
}

} // namespace

FriendModel* FriendModel::instance(bool create)
{
    // With create false the result may be null, so callers can ask without starting the model and
    // its loading.
    if (!s_friendModel && create)
        s_friendModel = new FriendModel();
    return s_friendModel;
}

FriendModel::FriendModel()
{
    m_devices.name = tr("我的手机");
    m_friends.name = tr("我的好友");
    m_starred.name = tr("星标好友");
    m_newFriends.name = tr("新的好友");
    // The parent is set even for headers not yet shown; whether a header is a row depends only on
    // the root's children.
    for (NodeData* top : std::initializer_list<NodeData*>{&m_devices, &m_friends, &m_starred, &m_newFriends})
        top->parent = &m_root;
    setRoot(&m_root);
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued delivery runs the slots later from the event loop of this object's thread, not inside
    // the client's emit.
    connect(client, &QtOrvanClient::friendInvite, this, &FriendModel::slotEvent_friendInvite,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendChanged, this, &FriendModel::slotEvent_friendChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::userNameChanged, this, &FriendModel::slotEvent_userNameChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendInviteDel, this, &FriendModel::slotEvent_friendInviteDel,
            Qt::QueuedConnection);
    // Shows what the client already holds; the update asked for next finds the slots connected.
    load();
    users()->UpdateFriendList();
}

FriendModel::~FriendModel()
{
    if (s_friendModel == this)
        s_friendModel = nullptr;
}

void FriendModel::load()
{
    // The whole fill lies inside one reset, so the appends below need no row signals of their own.
    beginResetModel();
    // The device header goes in first and is never hidden, which keeps row 0 taken for
    // showHeaderAtRowOne.
    m_root.children.append(&m_devices);
    for (const Orvan::FriendInvite& invite : users()->GetFriendInviteList()) {
        // Invitations go into a list of their own and not into children, so the header has no rows
        // below it.
        m_newFriends.invites.emplace_back();
        FriendInviteNode& node = m_newFriends.invites.back();
        node.uid = invite.uid;
        node.name = contacts::qs(invite.name);
        node.parent = &m_newFriends;
    }
    if (!m_newFriends.invites.empty())
        m_root.children.append(&m_newFriends);
    for (const Orvan::FriendInfo& info : users()->GetFriendList()) {
        const FriendNode node = makeNode(info);
        // Every friend goes into m_friends, and a starred one into m_starred as well, each time as
        // a separate copy.
        for (FriendGroupNode* group : {&m_friends, &m_starred}) {
            if (group == &m_starred && !node.starred)
                continue;
            group->entries.push_back(node);
            group->entries.back().parent = group;
            // The address must be that of the stored entry, not of the local node, because indexes
            // will hold it.
            group->children.append(&group->entries.back());
        }
    }
    if (!m_starred.entries.empty())
        m_root.children.append(&m_starred);
    m_root.children.append(&m_friends);
    endResetModel();
}

FriendNode FriendModel::makeNode(const Orvan::FriendInfo& info)
{
    FriendNode node;
    node.uid = info.uid;
    node.name = contacts::qs(info.name);
    node.signature = contacts::qs(info.signature);
    node.pinyin = contacts::pinyinOf(node.name);
    node.starred = info.star == 1;
    // Building a node also asks for the avatar, so every loaded, added or re-added friend causes a
    // request.
    AvatarMgr::instance(true)->requestAvatar(info.uid, true);
    return node;
}

FriendNode* FriendModel::findIn(FriendGroupNode& group, uint32_t uid)
{
    auto it = findUid(group.entries, uid);
    return it == group.entries.end() ? nullptr : &*it;
}

const FriendNode* FriendModel::findFriend(uint32_t uid) const
{
    // The cast only lets the const lookup share findIn; the result is const again.
    return findIn(const_cast<FriendGroupNode&>(m_friends), uid);
}

QModelIndex FriendModel::headerIndex(NodeData& header) const
{
    const int row = m_root.children.indexOf(&header);
    // A hidden header gives an invalid index, which Qt reads as the top level. Rows of a group may
    // thus be announced only while its header is shown.
    return row < 0 ? QModelIndex() : createIndex(row, 0, &header);
}

void FriendModel::showHeaderAtRowOne(NodeData& header)
{
    if (m_root.children.contains(&header))
        return;
    // Row 1 is directly below the device header. Calling this for a header already shown does
    // nothing.
    beginInsertRows(QModelIndex(), 1, 1);
    m_root.children.insert(1, &header);
    endInsertRows();
}

void FriendModel::hideHeader(NodeData& header)
{
    const int row = m_root.children.indexOf(&header);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_root.children.removeAt(row);
    endRemoveRows();
}

// Inserts before the first entry with a greater pinyin, so equal keys keep their order of arrival:
// adding "li" to "an", "li", "wang" gives row 2. The group's header must already be shown.
void FriendModel::insertSorted(FriendGroupNode& group, const FriendNode& node)
{
    auto pos = std::find_if(group.entries.begin(), group.entries.end(),
                            [&node](const FriendNode& entry) { return entry.pinyin > node.pinyin; });
    // Serves as the row for both lists, since entries and children run in step.
    const int row = int(std::distance(group.entries.begin(), pos));
    beginInsertRows(headerIndex(group), row, row);
    auto it = group.entries.insert(pos, node);
    // The copy still points to the group it was taken from, so its parent is set to the new one.
    it->parent = &group;
    it->children.clear();
    group.children.insert(row, &*it);
    endInsertRows();
}

bool FriendModel::removeStarredCopy(uint32_t uid)
{
    auto it = findUid(m_starred.entries, uid);
    if (it == m_starred.entries.end())
        return false;
    const int row = m_starred.children.indexOf(&*it);
    beginRemoveRows(headerIndex(m_starred), row, row);
    // The pointer leaves children before the entry it points to is destroyed.
    m_starred.children.removeAt(row);
    m_starred.entries.erase(it);
    endRemoveRows();
    // The header goes only after the removal of its last row is finished, as its index was the
    // parent in that signal.
    if (m_starred.entries.empty())
        hideHeader(m_starred);
    return true;
}

bool FriendModel::setStarred(uint32_t uid, bool starred)
{
    FriendNode* node = findIn(m_friends, uid);
    if (!node)
        return false;
    // Returning early keeps a second star request from inserting a second copy; true means that
    // the friend exists, not that anything changed.
    if (node->starred == starred)
        return true;
    node->starred = starred;
    if (!starred) {
        removeStarredCopy(uid);
        return true;
    }
    // The header must be a row before the copy goes in, or the new row would be announced at the
    // top level.
    showHeaderAtRowOne(m_starred);
    insertSorted(m_starred, *node);
    return true;
}

void FriendModel::addFriend(const Orvan::FriendInfo& info)
{
    // A uid already listed is left as it is, so a repeated add makes no duplicate.
    if (findIn(m_friends, info.uid))
        return;
    // Someone who has become a friend no longer has an open invitation.
    removeFriendInvite(info.uid);
    const FriendNode node = makeNode(info);
    insertSorted(m_friends, node);
    if (node.starred) {
        showHeaderAtRowOne(m_starred);
        insertSorted(m_starred, node);
    }
}

bool FriendModel::removeFriend(uint32_t uid)
{
    auto it = findUid(m_friends.entries, uid);
    if (it == m_friends.entries.end())
        return false;
    // Removes the copy, if there is one. The iterator found above stays good, as only the starred
    // group's lists change.
    removeStarredCopy(uid);
    const int row = m_friends.children.indexOf(&*it);
    beginRemoveRows(headerIndex(m_friends), row, row);
    m_friends.children.removeAt(row);
    m_friends.entries.erase(it);
    endRemoveRows();
    return true;
}

void FriendModel::updateFriend(const Orvan::FriendInfo& info, bool onlySignature)
{
    FriendNode* node = findIn(m_friends, info.uid);
    if (!node)
        return;
    if (onlySignature) {
        node->signature = contacts::qs(info.signature);
        // The signature takes no part in the order, so both records are changed in place.
        if (FriendNode* copy = findIn(m_starred, info.uid))
            copy->signature = node->signature;
        return;
    }
    // The star is kept on this computer only; the server's record has none.
    Orvan::FriendInfo moved = info;
    moved.star = node->starred ? 1 : 0;
    // The name may have changed and with it the pinyin, so the friend is taken out and sorted in
    // again. This destroys the record behind node, which is why its star was read before.
    removeFriend(info.uid);
    addFriend(moved);
}

void FriendModel::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info,
                                          bool onlySignature)
{
    switch (type) {
    case Orvan::DATA_REMOVED:
        removeFriend(info.uid);
        break;
    case Orvan::DATA_ADDED:
    case Orvan::DATA_ADDED_BY_ACCEPT:
        addFriend(info);
        break;
    case Orvan::DATA_CHANGED:
        updateFriend(info, onlySignature);
        break;
    default:
        break;
    }
}

void FriendModel::slotEvent_userNameChanged(uint uid, std::string name)
{
    const FriendNode* node = findIn(m_friends, uid);
    // An empty name is ignored and the known one kept.
    if (name.empty() || !node)
        return;
    // The event brings only uid and name; signature and star are copied from the old record before
    // removeFriend destroys it.
    Orvan::FriendInfo info;
    info.uid = uid;
    info.name = name;
    info.signature = node->signature.toStdString();
    info.star = node->starred ? 1 : 0;
    removeFriend(uid);
    addFriend(info);
}

void FriendModel::slotEvent_friendInvite(Orvan::FriendInvite invite)
{
    showHeaderAtRowOne(m_newFriends);
    auto it = findUid(m_newFriends.invites, invite.uid);
    if (it == m_newFriends.invites.end()) {
        // A new invitation goes to the front. One from a user already listed reuses the entry and
        // its earlier name.
        m_newFriends.invites.emplace_front();
        it = m_newFriends.invites.begin();
        it->uid = invite.uid;
        it->name = contacts::qs(invite.name);
        it->parent = &m_newFriends;
    }
    // While the validation window exists the invitation appears there and no reminder is made.
    if (FriendInviteModel* validation = FriendInviteModel::current())
        validation->addInvite(*it);
    // A request still waiting comes again with every sign-in of the session,
    // a reconnection's too: it is announced once.
    else if (m_announcedInvites.insert(invite.uid).second)
        MsgRemindModel::instance(true)->addInviteRemind(RemindMsg::FriendRequests, invite.uid);
}

bool FriendModel::removeFriendInvite(uint32_t uid)
{
    auto it = findUid(m_newFriends.invites, uid);
    if (it == m_newFriends.invites.end())
        return false;
    m_newFriends.invites.erase(it);
    // Forgetting the uid lets a later invitation from the same user be announced again.
    m_announcedInvites.erase(uid);
    // Invitations are not rows, so no row signal was needed until the header itself goes.
    if (m_newFriends.invites.empty())
        hideHeader(m_newFriends);
    MsgRemindModel::instance(true)->removeInviteRemind(RemindMsg::FriendRequests, uid);
    return true;
}

void FriendModel::clearInvites()
{
    const int row = m_root.children.indexOf(&m_newFriends);
    // Without a shown header there are no invitations to clear.
    if (row < 0)
        return;
    // One row is removed, the header, however many invitations it held.
    beginRemoveRows(QModelIndex(), row, row);
    m_newFriends.invites.clear();
    m_announcedInvites.clear();
    m_root.children.removeAt(row);
    endRemoveRows();
    MsgRemindModel::instance(true)->removeInviteRemind(RemindMsg::FriendRequests, 0);
}

void FriendModel::slotEvent_friendInviteDel(std::vector<uint> uids)
{
    for (const uint uid : uids) {
        // Called here as well because removeFriendInvite stops before its own reminder call when
        // the uid is not in the list.
        MsgRemindModel::instance(true)->removeInviteRemind(RemindMsg::FriendRequests, uid);
        removeFriendInvite(uid);
    }
}
