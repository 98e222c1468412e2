/*
 * Keeps the organisation tree in step with the core. The constructor reads invitations and
 * organisations, loadGroup adds a group's content when asked, and queued core signals later
 * insert, replace or remove rows. Nodes live in std::list, so their addresses survive changes to
 * their siblings, and children, m_groups and model indexes can hold plain pointers to them. A
 * change to the organisations must keep childGroups, children and m_groups in agreement between
 * the begin and end calls. A place in childGroups and a row in children differ by inviteRows().
 */
#include "client/contacts/OrgModel.h"

#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/OrgInviteModel.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <iterator>

namespace {

OrgModel* s_orgModel = nullptr;

} // namespace

// With create false this may return null. The pointer is set only after the constructor returns,
// so nothing the constructor runs may call instance(true).
OrgModel* OrgModel::instance(bool create)
{
    if (!s_orgModel && create)
        s_orgModel = new OrgModel();
    return s_orgModel;
}

OrgModel::OrgModel()
{
    m_inviteGroup.parent = &m_root;
    m_inviteGroup.label = tr("新组织邀请");
    setRoot(&m_root);
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued, so a change reported during the loading below is handled from the event loop, once
    // the tree is complete.
    connect(client, &QtOrvanClient::orgChanged, this, &OrgModel::slotEvent_orgChanged, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::orgInvite, this, &OrgModel::slotEvent_orgInvite, Qt::QueuedConnection);
    loadInvites();
    loadRootGroups();
    // Asked for last, when the slots are connected and the stored data is already shown.
    contacts::orgs()->RequestUpdateOrgData();
}

OrgModel::~OrgModel()
{
    // Lets a later instance(true) build a new model instead of returning the deleted one.
    if (s_orgModel == this)
        s_orgModel = nullptr;
}

NodeData* OrgModel::findGroupNode(unsigned groupId) const
{
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : it->second;
}

bool OrgModel::isRootGroup(unsigned groupId) const
{
    const NodeData* node = findGroupNode(groupId);
    return node && node->parent == &m_root;
}

QModelIndex OrgModel::indexOfNode(const NodeData* node) const
{
    // The root has no index of its own; Qt stands for it with the invalid one, which also serves
    // as the parent of the top-level rows.
    if (!node || node == &m_root || !node->parent)
        return QModelIndex();
    const int row = node->parent->children.indexOf(const_cast<NodeData*>(node));
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<NodeData*>(node));
}

void OrgModel::showInviteRow()
{
    // value(0) gives null on an empty list, so this check also works before the first row exists.
    if (m_root.children.value(0) == &m_inviteGroup)
        return;
    beginInsertRows(QModelIndex(), 0, 0);
    m_root.children.prepend(&m_inviteGroup);
    endInsertRows();
}

// Replaces the stored invitations without row signals of their own, since the invitation row shows
// no children. It can show that row but does not take it away; clearInvites does that.
void OrgModel::loadInvites()
{
    m_inviteGroup.invites.clear();
    for (const Orvan::OrgInvite& invite : contacts::orgs()->GetOrgInviteList()) {
        m_inviteGroup.invites.emplace_back();
        m_inviteGroup.invites.back().assign(invite);
    }
    if (invitesShown())
        showInviteRow();
}

void OrgModel::fillGroupNode(OrgGroupNode& node, const Orvan::GroupInfo& info) const
{
    node.groupId = info.id;
    node.name = contacts::qs(info.name);
    node.pinyin = contacts::pinyinOf(node.name);
    node.pinned = info.topmost > 0;
}

void OrgModel::loadRootGroups()
{
    // Id 0 maps to the root, so findGroupNode(0) hands out the whole tree.
    m_groups[0] = &m_root;
    for (const Orvan::GroupInfo& info : contacts::orgs()->GetRootGroups()) {
        m_root.childGroups.emplace_back();
        OrgGroupNode& node = m_root.childGroups.back();
        fillGroupNode(node, info);
        node.limitedView = contacts::orgs()->IsLimitViewMember(info.id);
        node.parent = &m_root;
        m_root.children.append(&node);
        m_groups[info.id] = &node;
    }
}

void OrgModel::fillMemberNode(OrgMemberNode& node, const Orvan::MemberNameUid& member) const
{
    node.memberId = member.id;
    node.uid = member.uid;
    node.location = member.location;
    // The member's own shown name comes first; the name stored for the account is only the
    // fallback.
    std::string name = member.ShownName();
    if (name.empty())
        name = QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(member.uid);
    node.name = contacts::qs(name);
    node.pinyin = contacts::pinyinOf(node.name);
    // The photo is read when the row is painted (OrgTreeDelegate).
}

bool OrgModel::loadGroup(unsigned groupId)
{
    auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return false;
    OrgGroupNode& group = *it->second;
    // Children double as the loaded mark. A group that turned out empty is read again on the next
    // call, which adds no duplicates because its lists are empty too.
    if (!group.children.isEmpty())
        return true;
    std::vector<uint32_t> uids;
    // Only organisations carry limitedView, which is enough: the limited load adds no departments
    // through which a restricted user could go deeper.
    if (group.limitedView && !contacts::orgs()->IsOrgAdmin(contacts::myUid(), groupId))
        loadLimitedGroup(group);
    else
        loadFullGroup(group, uids);
    // Sorting a std::list relinks its nodes without moving them, and the pointers are collected
    // afterwards in the final order.
    group.members.sort();
    // Departments before members; the views learn of them as inserted rows.
    QList<NodeData*> rows;
    for (OrgGroupNode& child : group.childGroups)
        rows.append(&child);
    for (OrgMemberNode& member : group.members) {
        member.parent = &group;
        rows.append(&member);
    }
    if (!rows.isEmpty()) {
        beginInsertRows(indexOfNode(&group), 0, rows.size() - 1);
        group.children = rows;
        endInsertRows();
    }
    // Only the full load fills uids, so a limited group asks for no batch update.
    if (!uids.empty())
        QtOrvanClient::instance()->UsrMngr()->UpdateUserInfoBat(uids);
    return true;
}

void OrgModel::loadFullGroup(OrgGroupNode& group, std::vector<uint32_t>& uids)
{
    for (const Orvan::GroupInfo& info : contacts::orgs()->GetChildrenGroups(group.groupId)) {
        group.childGroups.emplace_back();
        OrgGroupNode& child = group.childGroups.back();
        fillGroupNode(child, info);
        child.parent = &group;
        m_groups[info.id] = &child;
    }
    for (const Orvan::MemberNameUid& member : contacts::orgs()->GetMembers(group.groupId)) {
        group.members.emplace_back();
        fillMemberNode(group.members.back(), member);
        uids.push_back(member.uid);
    }
}

// Shows a restricted user the admins and the user's own entry, and no departments.
void OrgModel::loadLimitedGroup(OrgGroupNode& group)
{
    OrganizationMngr* mngr = contacts::orgs();
    std::vector<unsigned> shown = mngr->GetOrgAdmins(group.groupId);
    const uint32_t me = contacts::myUid();
    // An admin list that already names the user must not produce a second row for them.
    if (std::find(shown.begin(), shown.end(), me) == shown.end())
        shown.push_back(me);
    for (unsigned uid : shown) {
        Orvan::MemberNameUid member;
        // Someone the core has no member record for in this group is left out.
        if (!mngr->GetMemberNameUid(mngr->GetMemberId(group.groupId, uid), group.groupId, member))
            continue;
        group.members.emplace_back();
        fillMemberNode(group.members.back(), member);
    }
}

// Places a copy of node among the organisations; position counts only for a pinned one. The node
// must come without children, because a copied children list would still point into the original.
// Its id must be gone from m_groups as well, since emplace keeps an existing entry.
void OrgModel::insertRootGroup(const OrgGroupNode& node, int position)
{
    std::list<OrgGroupNode>& list = m_root.childGroups;
    auto at = list.begin();
    if (node.pinned) {
        // Limited to the list's range: with 3 organisations, position 5 becomes 3 and -1 becomes
        // 0.
        std::advance(at, std::min<size_t>(size_t(std::max(position, 0)), list.size()));
    } else {
        // Unpinned organisations go below the pinned ones and after those of equal pinyin.
        while (at != list.end() && at->pinned)
            ++at;
        while (at != list.end() && !(at->pinyin > node.pinyin))
            ++at;
    }
    position = int(std::distance(list.begin(), at));
    const int row = position + inviteRows();
    beginInsertRows(QModelIndex(), row, row);
    OrgGroupNode& added = *list.insert(at, node);
    m_groups.emplace(added.groupId, &added);
    added.parent = &m_root;
    m_root.children.insert(row, &added);
    endInsertRows();
}

// Drops a subtree's entries from m_groups before its nodes die, deepest first, so no lookup can
// return a freed node.
void OrgModel::releaseGroupNode(OrgGroupNode& node)
{
    for (OrgGroupNode& child : node.childGroups)
        releaseGroupNode(child);
    node.childGroups.clear();
    node.members.clear();
    node.children.clear();
    auto it = m_groups.find(node.groupId);
    // The id may by now belong to another node, whose entry must stay.
    if (it != m_groups.end() && it->second == &node)
        m_groups.erase(it);
}

int OrgModel::removeGroup(unsigned rootGroupId)
{
    std::list<OrgGroupNode>& list = m_root.childGroups;
    auto it = std::find_if(list.begin(), list.end(),
                           [rootGroupId](const OrgGroupNode& g) { return g.groupId == rootGroupId; });
    if (it == list.end())
        return -1;
    // The position leaves out the invitation row, while row includes it: the second organisation
    // below that row has position 1 and row 2.
    const int position = int(std::distance(list.begin(), it));
    const int row = m_root.children.indexOf(&*it);
    beginRemoveRows(QModelIndex(), row, row);
    releaseGroupNode(*it);
    m_root.children.removeAt(row);
    list.erase(it);
    endRemoveRows();
    return position;
}

// Swaps the organisation for a fresh, unloaded node, so its departments and members are read anew
// at the next loadGroup. Pointers to the old nodes are dead afterwards.
void OrgModel::refreshOrg(unsigned rootGroupId, const std::string& name)
{
    const NodeData* old = findGroupNode(rootGroupId);
    if (!old || old == &m_root)
        return;
    OrgGroupNode fresh;
    fresh.groupId = rootGroupId;
    fresh.name = contacts::qs(name);
    fresh.pinyin = contacts::pinyinOf(fresh.name);
    // Taken over before removeGroup frees the old node.
    fresh.pinned = static_cast<const OrgGroupNode*>(old)->pinned;
    fresh.limitedView = contacts::orgs()->IsLimitViewMember(rootGroupId);
    const int position = removeGroup(rootGroupId);
    if (position >= 0)
        insertRootGroup(fresh, position);
}

void OrgModel::slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint root_grpid, std::string name)
{
    switch (type) {
    case Orvan::DATA_CHANGED:
        refreshOrg(root_grpid, name);
        // Removes the row with proper signals before loadInvites refills the list; the reminders
        // stay.
        clearInvites(false);
        loadInvites();
        break;
    case Orvan::DATA_ADDED: {
        removeOrgInvite(root_grpid);
        // An organisation stored before this model read the core and
        // announced after: shown already, so only its name may be new.
        if (isRootGroup(root_grpid)) {
            refreshOrg(root_grpid, name);
            break;
        }
        OrgGroupNode node;
        node.groupId = root_grpid;
        node.name = contacts::qs(name);
        node.pinyin = contacts::pinyinOf(node.name);
        node.limitedView = contacts::orgs()->IsLimitViewMember(root_grpid);
        // The node is unpinned, so the -1 is ignored and its pinyin decides the place.
        insertRootGroup(node, -1);
        break;
    }
    case Orvan::DATA_REMOVED:
        removeGroup(root_grpid);
        break;
    default:
        break;
    }
}

void OrgModel::slotEvent_orgInvite(Orvan::OrgInvite invite)
{
    showInviteRow();
    std::list<OrgInviteData>& list = m_inviteGroup.invites;
    auto it = std::find_if(list.begin(), list.end(),
                           [&invite](const OrgInviteData& d) { return d.groupId == invite.grpid; });
    // A repeated invitation gets no second record, yet is still handed on below.
    if (it == list.end()) {
        list.emplace_front();
        list.front().assign(invite);
        it = list.begin();
    }
    handToValidation(*it);
}

// With the validation window open the invitation appears there at once; otherwise a reminder is
// left under its group id.
void OrgModel::handToValidation(OrgInviteData& invite)
{
    if (OrgInviteModel* validation = OrgInviteModel::current())
        validation->addInvite(invite);
    else
        MsgRemindModel::instance(true)->addInviteRemind(RemindMsg::OrgInvites, invite.groupId);
}

bool OrgModel::removeOrgInvite(unsigned groupId)
{
    std::list<OrgInviteData>& list = m_inviteGroup.invites;
    auto it = std::find_if(list.begin(), list.end(),
                           [groupId](const OrgInviteData& d) { return d.groupId == groupId; });
    if (it == list.end())
        return false;
    list.erase(it);
    // The invitation row goes only with the last invitation.
    if (list.empty() && m_root.children.value(0) == &m_inviteGroup) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_root.children.removeFirst();
        endRemoveRows();
    }
    MsgRemindModel::instance(true)->removeInviteRemind(RemindMsg::OrgInvites, groupId);
    return true;
}

void OrgModel::clearInvites(bool withReminders)
{
    // The row is shown whenever the list holds something, so past this check row 0 is the
    // invitation row. With an empty list the reminders are not touched either.
    if (m_inviteGroup.invites.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, 0);
    m_inviteGroup.invites.clear();
    m_root.children.removeAll(&m_inviteGroup);
    endRemoveRows();
    if (withReminders)
        MsgRemindModel::instance(true)->removeInviteRemind(RemindMsg::OrgInvites, 0);
}

bool OrgModel::setGroupTopmost(const QModelIndex& index, bool pin)
{
    NodeData* data = index.data().value<NodeData*>();
    // The exact flags word must match before the cast below, which rules out members and
    // invitations.
    if (!data || data->flags != kOrgGroupFlags || !data->parent)
        return false;
    auto* node = static_cast<OrgGroupNode*>(data);
    auto* parent = static_cast<OrgGroupNode*>(node->parent);
    const int first = parent == &m_root ? inviteRows() : 0;
    const int row = parent->children.indexOf(node);
    node->pinned = pin;
    std::list<OrgGroupNode>& list = parent->childGroups;
    auto self = std::find_if(list.begin(), list.end(), [node](const OrgGroupNode& g) { return &g == node; });
    const QModelIndex parentIndex = indexOfNode(parent);
    if (pin) {
        // Already on top, so the new flag is all that changes.
        if (row <= first)
            return true;
        beginMoveRows(parentIndex, row, row, parentIndex, first);
        list.splice(list.begin(), list, self);
        parent->children.move(row, first);
        endMoveRows();
        return true;
    }
    auto target = list.begin();
    while (target != list.end() && target->pinned)
        ++target;
    // The node passes itself here, as its pinyin is not greater than itself, so target is never
    // the node.
    while (target != list.end() && !(target->pinyin > node->pinyin))
        ++target;
    // Moving a row to directly before its own successor changes nothing, and beginMoveRows refuses
    // such a move.
    if (std::next(self) == list.end() || std::next(self) == target)
        return true;
    const int destination = int(std::distance(list.begin(), target)) + first;
    beginMoveRows(parentIndex, row, row, parentIndex, destination);
    list.splice(target, list, self);
    // Qt counts the destination before the row is taken out, QList::move after. With the
    // invitation row on top, moving row 1 to before row 4 gives destination 4 but final row 3.
    parent->children.move(row, destination > row ? destination - 1 : destination);
    endMoveRows();
    return true;
}
