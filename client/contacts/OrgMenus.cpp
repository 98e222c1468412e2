/*
 * Builds the context menus of the organisation tree once and adapts them each time one is about to
 * open. The constructor creates the menus and connects their entries to the view's slots;
 * prepareGroup and prepareMember then pick a menu, set its variable entries from the given state
 * and return it. The menus are reused, so an entry keeps what the last call set, and a property
 * that varies has to be set again on each call that returns its menu.
 */
#include "client/contacts/OrgMenus.h"

#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/OrgNodes.h"
#include "client/contacts/OrgView.h"
#include "client/framework/Menu.h"

// Holds the menus and just those actions that the prepare methods change; entries that stay the
// same are not kept.
struct OrgMenus::Entries {
    std::unique_ptr<Menu> org, department, member, self, pending;
    QAction* orgAnnounce = nullptr;
    QAction* orgGrpSend = nullptr;
    QAction* orgChat = nullptr;
    QAction* orgSeparator = nullptr;
    QAction* orgPin = nullptr;
    QAction* orgExit = nullptr;
    QAction* deptAnnounce = nullptr;
    QAction* deptChat = nullptr;
    QAction* deptPin = nullptr;
    QAction* memberAddFriend = nullptr;
    QAction* pendingInvite = nullptr;
    QAction* pendingSeparator = nullptr;
    QAction* pendingAddFriend = nullptr;
};

using contacts::tr;

namespace {

// The view is the context object of the connection, so the connection ends when the view is
// destroyed.
template <typename Slot> QAction* entry(Menu* menu, const char* text, OrgView* view, Slot slot)
{
    QAction* action = menu->addAction(tr(text));
    QObject::connect(action, &QAction::triggered, view, slot);
    return action;
}

} // namespace

OrgMenus::OrgMenus(OrgView* view) : m_e(std::make_unique<Entries>())
{
    buildOrg(view);
    buildDepartment(view);
    buildMembers(view);
}

// Defined here, where Entries is complete, because unique_ptr cannot delete an incomplete type.
OrgMenus::~OrgMenus() = default;

void OrgMenus::buildOrg(OrgView* view)
{
    m_e->org = std::make_unique<Menu>();
    Menu* m = m_e->org.get();
    m_e->orgAnnounce = entry(m, "发布公告", view, &OrgView::slotAnnounce);
    m_e->orgGrpSend = entry(m, "群发消息", view, &OrgView::slotGrpSend);
    m_e->orgChat = entry(m, "创建群聊", view, &OrgView::slotOrgChat);
    m_e->orgSeparator = m->addSeparator();
    entry(m, "组织信息", view, &OrgView::slotOrgProfile);
    // The text stays empty until prepareGroup sets it from the row's pinned flag.
    m_e->orgPin = entry(m, "", view, &OrgView::slotGrpTopMost);
    m->addSeparator();
    m_e->orgExit = entry(m, "退出组织", view, &OrgView::slotExitOrg);
}

void OrgMenus::buildDepartment(OrgView* view)
{
    m_e->department = std::make_unique<Menu>();
    Menu* m = m_e->department.get();
    m_e->deptAnnounce = entry(m, "发布公告", view, &OrgView::slotAnnounce);
    entry(m, "群发消息", view, &OrgView::slotGrpSend);
    m_e->deptChat = entry(m, "创建群聊", view, &OrgView::slotGroupChat);
    m_e->deptPin = entry(m, "", view, &OrgView::slotGrpTopMost);
    entry(m, "分组信息", view, &OrgView::slotGrpInfo);
}

void OrgMenus::buildMembers(OrgView* view)
{
    m_e->member = std::make_unique<Menu>();
    Menu* m = m_e->member.get();
    entry(m, "发送消息", view, &OrgView::slotSingleChat);
    entry(m, "发送电子邮件", view, &OrgView::slotEmail);
    m->addSeparator();
    entry(m, "查看名片", view, &OrgView::slotMembCard);
    entry(m, "消息记录", view, &OrgView::slotMsgRecord);
    m->addSeparator();
    m_e->memberAddFriend = entry(m, "加为好友", view, &OrgView::slotactAddFriend);

    m_e->self = std::make_unique<Menu>();
    entry(m_e->self.get(), "查看名片", view, &OrgView::slotMembCard);

    m_e->pending = std::make_unique<Menu>();
    m = m_e->pending.get();
    entry(m, "查看名片", view, &OrgView::slotMembCard);
    m_e->pendingInvite = entry(m, "邀请加入组织", view, &OrgView::slotInviteToJoin);
    m_e->pendingSeparator = m->addSeparator();
    m_e->pendingAddFriend = entry(m, "加为好友", view, &OrgView::slotactAddFriend);
}

Menu* OrgMenus::prepareGroup(const OrgGroupNode& group, const GroupState& s)
{
    if (s.organisation) {
        // A restricted admin still gets announcements and group messages, but not the group chat,
        // which depends on the restriction alone.
        const bool full = s.admin || !s.limited;
        m_e->orgAnnounce->setVisible(full);
        m_e->orgAnnounce->setEnabled(s.online);
        m_e->orgGrpSend->setVisible(full);
        m_e->orgChat->setVisible(!s.limited);
        m_e->orgChat->setEnabled(s.online && !s.limited);
        // Without full rights the three entries above are all hidden, so the separator would stand
        // at the top of the menu.
        m_e->orgSeparator->setVisible(full);
        m_e->orgPin->setText(group.pinned ? tr("取消置顶组织") : tr("置顶组织"));
        m_e->orgPin->setEnabled(s.online);
        m_e->orgExit->setEnabled(s.online);
        return m_e->org.get();
    }
    m_e->deptPin->setText(group.pinned ? tr("取消置顶分组") : tr("置顶分组"));
    m_e->deptChat->setEnabled(s.online);
    m_e->deptAnnounce->setEnabled(s.online);
    m_e->deptPin->setEnabled(s.online);
    return m_e->department.get();
}

Menu* OrgMenus::prepareMember(const OrgMemberNode& member, const MemberState& s)
{
    // The own row is told apart only once joined; an own invitation not yet accepted falls through
    // to the pending menu.
    if (s.joined && s.self)
        return m_e->self.get();
    if (s.joined) {
        m_e->memberAddFriend->setVisible(!s.friendOf);
        m_e->memberAddFriend->setEnabled(s.online);
        return m_e->member.get();
    }
    // Without an account there is nobody to invite or befriend, so uid 0 leaves only the card
    // entry.
    const bool registered = member.uid != 0;
    m_e->pendingInvite->setVisible(registered && s.mayInvite);
    m_e->pendingInvite->setEnabled(s.online);
    m_e->pendingSeparator->setVisible(registered && !s.friendOf);
    m_e->pendingAddFriend->setVisible(registered && !s.friendOf);
    m_e->pendingAddFriend->setEnabled(s.online);
    return m_e->pending.get();
}
