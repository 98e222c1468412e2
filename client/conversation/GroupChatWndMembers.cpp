// The group window's member list, its menus, mentions, renaming in the title
// and the chat-settings menu.
#include "client/conversation/GroupChatWnd.h"

#include "client/app/ChatOpeners.h"
#include "client/app/CoreManagers.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxTracker.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/LeaveRoomQuestion.h"
#include "client/contacts/MembListModel.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/GroupChatRules.h"
#include "client/conversation/MentionInput.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/SignedInUid.h"
#include "client/pickers/RoomInviteWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Positions in m_memberMenu->actions(), so they must match the order in which the menu was filled.
// Inserting an entry there shifts the numbers here; position 1 is not used by this code.
enum MemberMenuIndex {
    SendMsgAction = 0,
    ProfileAction = 2,
    CallTAAction = 3,
    AddFriendAction = 4,
    RemoveAction = 5
};
// Positions in m_chatSetMenu->actions(), bound to that menu's order in the same way; position 2 is
// not used here.
enum ChatSetIndex { EditMembersAction = 0, QuietAction = 1, LeaveAction = 3 };

bool loggedIn()
{
    User* user = User::instance(false);
    return user && user->loggedIn;
}

// False also while there is no friend model, in which case the menus offer to add the member as a
// friend.
bool inRoster(uint32_t uid)
{
    FriendModel* friends = FriendModel::instance(false);
    return friends && friends->findFriend(uid);
}

} // namespace

// Asks the core rather than the window's own list, and gives false without a messaging manager.
bool GroupChatWnd::isRoomMember() const
{
    IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr();
    return core && core->IsMyselfInRoom(roomId);
}

void GroupChatWnd::on_listMember_doubleClicked(const QModelIndex& index)
{
    if (const RoomMemb* member = memberAt(index))
        openSingleChat(member->uid);
}

// Chooses the widget to show over the hovered row, handing it back through wnd. Null means none:
// for a row without a member, for the user's own row, and when the user is not in the room. It
// also makes the hovered member the selected one, which slotRemoveMemb relies on when the button
// is clicked.
void GroupChatWnd::showItemWidget(const QModelIndex& index, QWidget** wnd)
{
    const RoomMemb* member = memberAt(index);
    if (!member || member->uid == signedInUid() || !isRoomMember()) {
        *wnd = nullptr;
        return;
    }
    *wnd = m_removeWidget;
    if (auto* remove = m_removeWidget->findChild<QPushButton*>(QStringLiteral("btnDelListMemb")))
        remove->setEnabled(loggedIn());
    m_selectedUid = member->uid;
    m_selectedName = member->name;
}

void GroupChatWnd::on_btnDelListMemb_clicked()
{
    // The click brings no row with it, so the row is found from the cursor, converted to the
    // viewport coordinates that indexAt expects.
    const QModelIndex index = m_listMember->indexAt(m_listMember->viewport()->mapFromGlobal(QCursor::pos()));
    if (!index.isValid())
        return;
    m_listMember->setCurrentIndex(index);
    // Works on m_selectedUid and m_selectedName, which showItemWidget set when the button
    // appeared, not on the index found here.
    slotRemoveMemb();
}

void GroupChatWnd::on_listMember_customContextMenuRequested(const QPoint& pos)
{
    // The member comes from the current row; pos only places the menu.
    const RoomMemb* member = memberAt(m_listMember->currentIndex());
    if (!member)
        return;
    m_selectedUid = member->uid;
    m_selectedName = member->name;
    const QPoint global = m_listMember->viewport()->mapToGlobal(pos);
    // The user's own row gets a short menu with just the card. It can live on the stack because
    // exec returns only after the menu has closed; slotShowProfile reads the uid stored above.
    if (m_selectedUid == signedInUid()) {
        Menu own;
        connect(own.addAction(tr("查看名片")), &QAction::triggered, this, &GroupChatWnd::slotShowProfile);
        own.exec(global);
        return;
    }
    const QList<QAction*> actions = m_memberMenu->actions();
    const bool online = loggedIn();
    actions[SendMsgAction]->setEnabled(online);
    actions[CallTAAction]->setEnabled(online);
    // Shown again explicitly because slotBrowserTrackEvent shares this menu and hides the mention
    // and remove entries for senders who are not members.
    actions[CallTAAction]->setVisible(true);
    actions[AddFriendAction]->setEnabled(online);
    actions[AddFriendAction]->setVisible(!inRoster(m_selectedUid));
    actions[RemoveAction]->setEnabled(online && isRoomMember());
    actions[RemoveAction]->setVisible(true);
    actions[ProfileAction]->setEnabled(true);
    m_memberMenu->exec(global);
}

// Lets the base class react first, then handles the sender's avatar: a click opens a chat or the
// user's own card, and a context menu request opens the member menu for that sender.
void GroupChatWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    BaseChatWnd::slotBrowserTrackEvent(event, handled);
    if ((event != TxTracker::ButtonClick && event != TxTracker::ContextMenu) ||
        view->trackedButtonId() != TxBlockData::AvatarButtonId)
        return;
    auto* block = dynamic_cast<TxBlockData*>(view->trackedBlock().userData());
    if (event == TxTracker::ButtonClick) {
        if (!block)
            return;
        // A sender of 0 is treated as the signed-in user, here and in the menu branch below.
        if (block->senderUid == signedInUid() || block->senderUid == 0)
            openPersonalCard(signedInUid(), 0, 0);
        else
            openSingleChat(block->senderUid);
        return;
    }
    if (!block)
        return;
    // Set before the test for the user's own messages, so a request on the own avatar counts as
    // handled although no menu opens.
    handled = true;
    if (block->senderUid == signedInUid() || block->senderUid == 0)
        return;
    m_selectedUid = block->senderUid;
    m_selectedName = block->senderName;
    const QList<QAction*> actions = m_memberMenu->actions();
    // The sender of an old message may have left the room, and then mentioning and removing are
    // hidden.
    const bool member = isMember(m_selectedUid);
    actions[CallTAAction]->setVisible(member);
    actions[RemoveAction]->setVisible(member);
    actions[AddFriendAction]->setVisible(!inRoster(m_selectedUid));
    actions[RemoveAction]->setEnabled(loggedIn());
    m_memberMenu->exec(QCursor::pos());
}

void GroupChatWnd::slotSingleChat()
{
    openSingleChat(m_selectedUid);
}

void GroupChatWnd::slotShowProfile()
{
    openPersonalCard(m_selectedUid, 0, 0);
}

void GroupChatWnd::slotAddFriend()
{
    openRosterRequest(m_selectedUid);
}

void GroupChatWnd::slotRemoveMemb()
{
    // Only the answer 1 goes ahead. The row is not removed here: that happens in
    // slotEvent_roomMemberChanged when the core reports the change. Any other answer just hides
    // the hover button.
    if (msgBox(tr("提示"), tr("您确定将 %1 从本群中移除吗？").arg(m_selectedName), true) == 1) {
        if (IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr())
            core->RemoveRoomMember(roomId, m_selectedUid);
        return;
    }
    m_hoverFilter->hideItemWidget();
}

void GroupChatWnd::slotCallTA()
{
    insertMentionAtCursor(input, m_selectedUid, m_selectedName);
}

// Inserts a separate mention per member and leaves out the signed-in user: a list of 5 that
// includes the user gives 4 mentions.
void GroupChatWnd::slotCallAll()
{
    if (!input)
        return;
    const uint32_t me = signedInUid();
    for (int row = 0; row < m_members->rowCount(); ++row) {
        const RoomMemb* member = memberAt(m_members->index(row));
        if (member && member->uid != me)
            insertMentionAtCursor(input, member->uid, member->name);
    }
    input->setFocus();
}

void GroupChatWnd::slotSetMenuShow()
{
    const bool member = loggedIn() && isRoomMember();
    const QList<QAction*> actions = m_chatSetMenu->actions();
    IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr();
    actions[EditMembersAction]->setEnabled(member);
    {
        // Setting the tick would otherwise emit toggled as a user's click does, and a slot such as
        // slotDontDisturb would write the value back. The braces end the blocking before
        // setEnabled, whose change signal the menu needs in order to redraw the entry.
        const QSignalBlocker quiet(actions[QuietAction]);
        // The core stores whether the room alerts, the menu whether it is quiet, hence the
        // negation. Without a manager the entry is unticked.
        actions[QuietAction]->setChecked(core && !core->GetRoomAlert(roomId));
    }
    actions[QuietAction]->setEnabled(member);
    actions[LeaveAction]->setEnabled(member);
}

void GroupChatWnd::slotEditRoomMemb()
{
    if (!loggedIn()) {
        showTip(2, tr("您已经处于离线状态，无法发送邀请，请上线后重新尝试。"));
        return;
    }
    // Membership is judged by the window's own list here, and its tip is kind 101, which a full
    // member reload hides again.
    if (!isMember(signedInUid())) {
        showTip(101, tr("您已经被移出该群，无法发送邀请。"));
        return;
    }
    RoomInviteWnd picker(this, tr("修改群成员"), roomId);
    // The picker starts out with the present members, so the user edits the existing set.
    for (int row = 0; row < m_members->rowCount(); ++row)
        if (const RoomMemb* member = memberAt(m_members->index(row)))
            picker.addInvitee(member->uid, member->name);
    picker.exec();
}

void GroupChatWnd::slotDontDisturb(bool checked)
{
    // Ticked means quiet, so checked = true stores an alert of false in the core and muted = true
    // in the session list.
    if (IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr())
        core->SetRoomAlert(roomId, !checked);
    if (SessionModel* sessions = SessionModel::instance(false))
        sessions->setRoomMuted(roomId, checked);
}

void GroupChatWnd::slotExitGroup()
{
    if (!isMember(signedInUid())) {
        msgBox(tr("提示"), tr("您已经退出该群。"));
        close();
        return;
    }
    if (msgBox(tr("提示"), leaveRoomQuestion(m_roomName), true) != 1)
        return;
    // Leaving is the removal of oneself. The window stays open for now; the OwnLeave case of
    // slotEvent_roomMemberChanged closes it.
    if (IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr())
        core->RemoveRoomMember(roomId, signedInUid());
}

void GroupChatWnd::on_btnTitle_clicked()
{
    auto* stack = findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    auto* edit = findChild<QLineEdit*>(QStringLiteral("editRoomName"));
    if (!stack || !edit)
        return;
    // Page 1 holds the rename box. It is brought up before setFocus, since a hidden widget cannot
    // take the focus.
    stack->setCurrentIndex(1);
    // Never negative: a window 900 wide gives 500, one 380 wide gives 0.
    edit->setFixedWidth(qMax(0, width() - 400));
    // Filled from m_roomName, because the button's text may be shortened and has its & doubled.
    edit->setText(m_roomName);
    edit->setFocus();
    edit->selectAll();
}

void GroupChatWnd::keyPressEvent(QKeyEvent* event)
{
    // Esc in the rename box leaves the name unchanged: the box is emptied
    // first, since hiding it ends its editing.
    auto* stack = findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    auto* edit = findChild<QLineEdit*>(QStringLiteral("editRoomName"));
    if (event->key() == Qt::Key_Escape && stack && edit && stack->currentIndex() == 1) {
        edit->clear();
        stack->setCurrentIndex(0);
        if (input)
            input->setFocus();
        // Esc stops here while renaming and does not reach the base window's key handling.
        return;
    }
    BaseChatWnd::keyPressEvent(event);
}

void GroupChatWnd::on_editRoomName_editingFinished()
{
    auto* stack = findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    auto* edit = findChild<QLineEdit*>(QStringLiteral("editRoomName"));
    // QLineEdit reports the end of editing on Enter and again on losing the focus. The first
    // report switches to page 0 before anything else, so a repeated one returns here.
    if (!stack || !edit || stack->currentIndex() != 1)
        return;
    stack->setCurrentIndex(0);
    const QString name = GroupChatRules::renameTo(edit->text(), m_roomName);
    // An empty result from renameTo means there is no new name to send.
    if (name.isEmpty())
        return;
    if (IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr())
        core->SetRoomName(roomId, name.toStdString());
    // Only the stored name changes at once; the window title and the button follow in
    // slotEvent_roomNameChanged.
    m_roomName = name;
}

void GroupChatWnd::on_btnMsg_clicked()
{
    showMsgHistory(Orvan::ROOM_TYPE_GROUPCHAT, roomId);
}

void GroupChatWnd::on_btnFlex_clicked()
{
    toggleSidePanel(QStringLiteral("rightPanel"));
}
