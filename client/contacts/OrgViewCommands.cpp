// The organisation tree's menu commands, on the row chosen (ids and names,
// looked up again where the model is needed).
#include "client/contacts/OrgView.h"

#include "client/app/ProfileCards.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MailLink.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgWindows.h"
#include "client/framework/ShellHandler.h"
#include "core/base/LogWriter.h"
#include "core/client/OrganizationMngr.h"

namespace {

// The answer is for the group id passed in: slotGroupChat() passes the organisation's id, the
// other callers the row's own.
bool isAdmin(unsigned rootGroupId)
{
    return contacts::orgs()->IsOrgAdmin(contacts::myUid(), rootGroupId);
}

} // namespace

void OrgView::slotOrgChat()
{
    // A copy taken once. The boxes below let events run, and the current row may have changed by
    // the time one closes.
    const Row group = chosen();
    if (group.kind != Row::Group)
        return;
    if (!isAdmin(group.groupId)) {
        if (ask(tr("只有管理员才能在根组织创建群聊，马上联系管理员？"), true))
            m_windows.openOrgCard(group.groupId, group.name);
        return;
    }
    // False means that nothing was created because the count, the user included, is over the
    // limit: 1000 people get a room, 1001 get the box.
    if (!createGroupChatFromGroup(group.groupId, 1000))
        ask(tr("不能创建1000人以上的群聊。"), true);
}

void OrgView::slotGroupChat()
{
    const Row group = chosen();
    if (group.kind != Row::Group)
        return;
    // Asks about the organisation and not the department, so an organisation's administrator has
    // the limit of 1000 in its departments as well. Others are held to 100 below.
    if (isAdmin(group.orgId)) {
        if (!createGroupChatFromGroup(group.groupId, 1000))
            ask(tr("不能创建1000人以上的群聊。"), true);
        return;
    }
    // The order matters: the box appears only after the chat was refused, and the organisation's
    // card opens only when the box is confirmed.
    if (!createGroupChatFromGroup(group.groupId, 100) &&
        ask(tr("您没有权限创建超过100人的群聊。马上联系管理员？"), true))
        m_windows.openOrgCard(group.orgId, group.orgName);
}

void OrgView::slotGrpSend()
{
    const Row group = chosen();
    if (group.kind != Row::Group)
        return;
    // Counts the list as it comes, without adding the user as createGroupChatFromGroup() does.
    // 1001 is refused, 2 to 1000 open the window, and 0 or 1 counts as having no members.
    const size_t count = contacts::orgs()->GetAllMembersOfGroup(group.groupId).size();
    if (count > 1000)
        ask(tr("该组人数已超过1000人，超过群发消息的上限人数。"), true);
    else if (count >= 2)
        m_windows.openGrpSendMsgWnd(group.groupId);
    else
        ask(tr("该组织/分组下没有成员，无法群发消息"), true);
}

void OrgView::slotAnnounce()
{
    const Row group = chosen();
    if (group.kind != Row::Group)
        return;
    // Both conditions must hold to stop here: a user who is not an administrator is turned away at
    // the organisation's own row but may go on from a department's.
    if (!isAdmin(group.groupId) && m_model->isRootGroup(group.groupId)) {
        if (ask(tr("只有管理员才能在根组织发布公告，马上联系管理员？"), true))
            m_windows.openOrgCard(group.groupId, group.name);
        return;
    }
    // The editor works on a room, so the group's id is turned into its bulletin room id first.
    m_windows.showBulletinEditorWnd(IMBusinessMngr::GetBulletinRoomId(group.groupId), group.name);
}

void OrgView::slotOrgProfile()
{
    const Row group = chosen();
    if (group.kind == Row::Group)
        m_windows.openOrgCard(group.groupId, group.name);
}

void OrgView::slotGrpInfo()
{
    const Row group = chosen();
    if (group.kind == Row::Group)
        m_windows.openGrpCard(group.groupId, group.name);
}

void OrgView::slotGrpTopMost()
{
    const Row group = chosen();
    if (group.kind != Row::Group)
        return;
    // The opposite of the state held in the row, which was read when the menu opened and is not
    // read again.
    const bool pin = !group.pinned;
    contacts::orgs()->SetGroupTopmost(group.groupId, pin);
    // The row holds no node pointer, so the node is looked up again by id in the model as it is
    // now.
    m_model->setGroupTopmost(m_model->indexOfNode(m_model->findGroupNode(group.groupId)), pin);
}

void OrgView::slotExitOrg()
{
    const Row group = chosen();
    // The box is shown only for a group row, as the kind is tested first; cancelling it leaves
    // everything as it was.
    if (group.kind != Row::Group || !ask(tr("您确定要退出该组织“%1”吗？").arg(group.name), true))
        return;
    const unsigned id = group.groupId;
    const Orvan::ERROR_CODE result = contacts::orgs()->QuitOrg(id);
    // The row goes only once the server has let the user go.
    if (result != Orvan::OK) {
        // The error is shown and the row stays in the tree.
        ask(QtOrvanClient::errorText(result), false);
        return;
    }
    m_model->removeGroup(id);
}

void OrgView::slotSingleChat()
{
    const Row member = chosen();
    if (member.kind == Row::Member)
        m_windows.openSingleChat(member.uid);
}

void OrgView::slotMembCard()
{
    const Row member = chosen();
    // Passes the same three ids as a double click on a member who has not joined.
    if (member.kind == Row::Member)
        openPersonalCard(member.uid, member.groupId, member.memberId);
}

void OrgView::slotactAddFriend()
{
    const Row member = chosen();
    if (member.kind == Row::Member)
        m_windows.openRosterRequest(member.uid);
}

void OrgView::slotMsgRecord()
{
    const Row member = chosen();
    // History is kept by room, so the id of the single chat's room is derived from the member's
    // uid first.
    if (member.kind == Row::Member)
        m_windows.showRoomHistory(1, IMBusinessMngr::GetRoomIdForSingleChat(member.uid));
}

void OrgView::slotInviteToJoin()
{
    const Row member = chosen();
    // The right to invite is looked up in slotContextMenu(), which hands it to the menu as
    // mayInvite. The group id is 0 for a member without a group.
    if (member.kind == Row::Member)
        contacts::orgs()->Invite2Group(member.uid, member.groupId);
}

void OrgView::slotEmail()
{
    const Row member = chosen();
    if (member.kind != Row::Member)
        return;
    OrganizationMngr* mngr = contacts::orgs();
    Orvan::MemberInfo info;
    // The row carries no e-mail address, so the member is looked up afresh by group and uid; when
    // that fails the command ends without a box.
    if (!mngr->GetMemberInfo(mngr->GetMemberId(member.groupId, member.uid), info))
        return;
    if (info.email.empty()) {
        ask(tr("TA还没有设置邮箱，无法发送电子邮件。"), false);
        return;
    }
    const QUrl url = mailtoUrl(contacts::qs(info.email));
    // An empty URL means that no mail link could be made from the address. The log entry leaves
    // the address out.
    if (url.isEmpty()) {
        LogWriter::WriteWarning("A member's e-mail address that cannot make a mail link was not opened");
        return;
    }
    // A false result is shown to the user as a missing mail program.
    if (!shellHandler().openUrl(url))
        ask(tr("请安装邮箱软件，再使用此功能"), false);
}
