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
    m_tree->setIndentation(0);
    m_tree->header()->hide();
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    new AbstractViewEventFilter(m_tree, 1);
    connect(m_tree, &QTreeView::clicked, this, &OrgView::slotTreeClicked);
    connect(m_tree, &QTreeView::doubleClicked, this, &OrgView::slotTreeDblClk);
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &OrgView::slotContextMenu);
}

void OrgView::repaint()
{
    if (m_tree)
        m_tree->viewport()->update();
}

OrgGroupNode* OrgView::currentGroup() const
{
    NodeData* node = m_tree ? m_tree->currentIndex().data().value<NodeData*>() : nullptr;
    return node && node->flags == kOrgGroupFlags ? static_cast<OrgGroupNode*>(node) : nullptr;
}

OrgMemberNode* OrgView::currentMember() const
{
    NodeData* node = m_tree ? m_tree->currentIndex().data().value<NodeData*>() : nullptr;
    return node && node->flags == kOrgMemberFlags ? static_cast<OrgMemberNode*>(node) : nullptr;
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
        if (member->joined())
            m_windows.openSingleChat(member->uid);
        else
            openPersonalCard(member->uid, groupOf(*member), member->memberId);
    }
}

void OrgView::slotContextMenu(const QPoint& pos)
{
    Menu* menu = nullptr;
    const bool online = contacts::online();
    const uint32_t me = contacts::myUid();
    if (OrgGroupNode* group = currentGroup()) {
        OrgMenus::GroupState state;
        state.organisation = m_model->isRootGroup(group->groupId);
        state.admin = contacts::orgs()->IsOrgAdmin(me, group->groupId);
        state.limited = group->limitedView;
        state.online = online;
        menu = m_menus->prepareGroup(*group, state);
    } else if (OrgMemberNode* member = currentMember()) {
        OrgMenus::MemberState state;
        state.self = member->uid == me;
        state.joined = member->joined();
        state.friendOf = isFriend(member->uid);
        const unsigned group = groupOf(*member);
        state.mayInvite = group == 0 || contacts::orgs()->HasAuthForGroupInvite(group);
        state.online = online;
        menu = m_menus->prepareMember(*member, state);
    }
    if (menu)
        menu->exec(m_tree->viewport()->mapToGlobal(pos));
}

bool OrgView::createGroupChatFromGroup(unsigned groupId, int limit)
{
    std::vector<unsigned> uids = contacts::orgs()->GetAllMembersOfGroup(groupId);
    const uint32_t me = contacts::myUid();
    if (std::find(uids.begin(), uids.end(), me) == uids.end())
        uids.push_back(me);
    if (uids.size() > 2) {
        if (uids.size() > size_t(limit))
            return false;
        m_windows.createGroupChat(std::vector<uint32_t>(uids.begin(), uids.end()), groupId);
        return true;
    }
    m_windows.openSingleChat(uids.front() == me ? uids.back() : uids.front());
    return true;
}
