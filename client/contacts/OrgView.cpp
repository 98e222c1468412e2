/*
 * Connects the organisation tree to its model and delegate and turns clicks, double clicks and
 * menu requests into actions. Nodes read from an index are copied by rowOf() into a Row of ids and
 * names, and the menu commands get theirs through chosen(). slotContextMenu() holds such a Row in
 * m_menuRow while its menu runs. setupUi() has to come first, as it sets the tree and the model
 * that the slots use.
 */
#include "client/contacts/OrgView.h"

#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/ProfileCards.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/OrgMenus.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgTreeDelegate.h"
#include "client/contacts/OrgWindows.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBox.h"
#include "core/base/LogWriter.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QHeaderView>

namespace {

// Searches the friend list from the start for each member menu that is opened; a uid not in the
// list gives false.
bool isFriend(uint32_t uid)
{
    for (const Orvan::FriendInfo& info : QtOrvanClient::instance()->UsrMngr()->GetFriendList())
        if (info.uid == uid)
            return true;
    return false;
}

} // namespace

OrgView::OrgView(OrgWindows& windows) : m_windows(windows), m_menus(std::make_unique<OrgMenus>(this)) {}

OrgView::~OrgView()
{
    // Null when setupUi() found no tree, which delete accepts. The tree belongs to the form and is
    // not deleted here.
    delete m_model;
}

void OrgView::setupUi(QWidget* mainForm)
{
    m_tree = mainForm->findChild<QTreeView*>("treeOrg");
    if (!m_tree) {
        LogWriter::WriteWarning("The main form has no organisation tree");
        return;
    }
    m_model = OrgModel::instance(true);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new OrgTreeDelegate(m_tree));
    // The delegate indents the rows itself, 12 pixels a level; the view's indentation would be
    // added to that.
    m_tree->setIndentation(0);
    m_tree->header()->hide();
    // slotTreeClicked() already opens and closes groups, and the view's own double-click toggle
    // would work against it.
    m_tree->setExpandsOnDoubleClick(false);
    // With this policy the view emits customContextMenuRequested, which slotContextMenu() is
    // connected to below.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    new AbstractViewEventFilter(m_tree, 1);
    connect(m_tree, &QTreeView::clicked, this, &OrgView::slotTreeClicked);
    connect(m_tree, &QTreeView::doubleClicked, this, &OrgView::slotTreeDblClk);
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &OrgView::slotContextMenu);
}

void OrgView::repaint()
{
    // The view paints on its viewport, so that is the widget to update. The pointer is null before
    // setupUi() and once the form has destroyed the tree.
    if (m_tree)
        m_tree->viewport()->update();
}

OrgView::Row OrgView::rowOf(const NodeData* node)
{
    // Keeps the kind None for a null node, the invitation row and other kinds, and the commands
    // then return without doing anything.
    Row row;
    if (node && node->flags == kOrgGroupFlags) {
        const auto* group = static_cast<const OrgGroupNode*>(node);
        const OrgGroupNode* org = group;
        // Climbs to the group just below the parentless root, which is the organisation. With root
        // > A > B > C, C climbs over B to A and stops there, as A's parent has no parent; A itself
        // stays A.
        while (org->parent && org->parent->parent)
            org = static_cast<const OrgGroupNode*>(org->parent);
        row.kind = Row::Group;
        row.groupId = group->groupId;
        row.name = group->name;
        row.orgId = org->groupId;
        row.orgName = org->name;
        row.pinned = group->pinned;
        row.limited = group->limitedView;
    } else if (node && node->flags == kOrgMemberFlags) {
        const auto* member = static_cast<const OrgMemberNode*>(node);
        row.kind = Row::Member;
        row.groupId = groupOf(*member);
        row.name = member->name;
        row.uid = member->uid;
        row.memberId = member->memberId;
        row.joined = member->joined();
    }
    return row;
}

OrgView::Row OrgView::chosen() const
{
    // A kind other than None means that a menu is open, and its row then wins over the current
    // one.
    if (m_menuRow.kind != Row::None)
        return m_menuRow;
    return rowOf(m_tree ? m_tree->currentIndex().data().value<NodeData*>() : nullptr);
}

unsigned OrgView::groupOf(const OrgMemberNode& member)
{
    return member.parent ? static_cast<const OrgGroupNode*>(member.parent)->groupId : 0;
}

bool OrgView::ask(const QString& text, bool withCancel)
{
    return showMsgBox(appMainWnd(), tr("提示"), text, withCancel) == 1;
}

void OrgView::slotTreeClicked(const QModelIndex& index)
{
    const NodeData* node = index.data().value<NodeData*>();
    if (!node || node->flags != kOrgGroupFlags)
        return;
    // The content is requested before the row is toggled, and also when the click closes the
    // group.
    m_model->loadGroup(static_cast<const OrgGroupNode*>(node)->groupId);
    m_tree->setExpanded(index, !m_tree->isExpanded(index));
}

void OrgView::slotTreeDblClk(const QModelIndex& index)
{
    const NodeData* node = index.data().value<NodeData*>();
    if (!node)
        return;
    if (node->flags == kOrgInviteGroupFlags) {
        m_windows.showOrgInvite(0);
    } else if (node->flags == kOrgMemberFlags) {
        const auto* member = static_cast<const OrgMemberNode*>(node);
        // Someone who has not joined gets the card instead of a chat. Their uid may be 0, so the
        // group and member ids go along with it.
        if (member->joined())
            m_windows.openSingleChat(member->uid);
        else
            openPersonalCard(member->uid, groupOf(*member), member->memberId);
    }
}

void OrgView::slotContextMenu(const QPoint& pos)
{
    // The menu is for the tree's current row; pos only decides where it appears. The node pointer
    // is used to prepare the menu and not after that.
    NodeData* node = m_tree ? m_tree->currentIndex().data().value<NodeData*>() : nullptr;
    const Row row = rowOf(node);
    Menu* menu = nullptr;
    const bool online = contacts::online();
    const uint32_t me = contacts::myUid();
    if (row.kind == Row::Group) {
        OrgMenus::GroupState state;
        state.organisation = m_model->isRootGroup(row.groupId);
        state.admin = contacts::orgs()->IsOrgAdmin(me, row.groupId);
        state.limited = row.limited;
        state.online = online;
        menu = m_menus->prepareGroup(*static_cast<OrgGroupNode*>(node), state);
    } else if (row.kind == Row::Member) {
        OrgMenus::MemberState state;
        state.self = row.uid == me;
        state.joined = row.joined;
        state.friendOf = isFriend(row.uid);
        // For a member without a group the permission is not asked for, as there is no group id to
        // ask about.
        state.mayInvite = row.groupId == 0 || contacts::orgs()->HasAuthForGroupInvite(row.groupId);
        state.online = online;
        menu = m_menus->prepareMember(*static_cast<OrgMemberNode*>(node), state);
    }
    if (!menu)
        return;
    // The menu runs an event loop: the model may change before a command runs.
    m_menuRow = row;
    menu->exec(m_tree->viewport()->mapToGlobal(pos));
    // Lets chosen() fall back to the current row again once the menu has closed.
    m_menuRow = Row();
}

bool OrgView::createGroupChatFromGroup(unsigned groupId, int limit)
{
    std::vector<unsigned> uids = contacts::orgs()->GetAllMembersOfGroup(groupId);
    const uint32_t me = contacts::myUid();
    // The user is added when the list lacks them, so the limit counts them too: with a limit of
    // 100, 99 others make a room of 100, while 100 others make 101 and give false.
    if (std::find(uids.begin(), uids.end(), me) == uids.end())
        uids.push_back(me);
    if (uids.size() > 2) {
        if (uids.size() > size_t(limit))
            return false;
        m_windows.createGroupChat(std::vector<uint32_t>(uids.begin(), uids.end()), groupId);
        return true;
    }
    // At most two uids are left here, and at least one, since the user is always in the list;
    // front() and back() are therefore valid. Both [7, me] and [me, 7] open the chat with 7. The
    // limit plays no part on this path.
    m_windows.openSingleChat(uids.front() == me ? uids.back() : uids.front());
    return true;
}
