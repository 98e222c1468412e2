// The group window's member list, title and count, and its reactions to the
// core's room events.
#include "client/conversation/GroupChatWnd.h"

#include "client/app/ChatWndRegistry.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/contacts/MembListModel.h"
#include "client/contacts/SessionModel.h"
#include "client/conversation/ChatInformBar.h"
#include "client/conversation/GroupChatRules.h"
#include "client/framework/SignedInUid.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Gives an empty string while there is no user manager. It also serves as the name lookup handed
// to interpretMemberChange.
QString storedName(uint32_t uid)
{
    UserMngr* users = QtOrvanClient::instance()->UsrMngr();
    return users ? QString::fromStdString(users->GetUserNameFromDB(uid)) : QString();
}

} // namespace

void GroupChatWnd::setMemberIds(const std::vector<uint32_t>& uids)
{
    // The model is used unguarded from here on, also inside updateTitle and updateMemberCount.
    if (!m_members)
        return;
    m_members->setMemberIds(uids);
    // An empty name asks for a title made from the members, so the model has to be filled first.
    updateTitle(QString());
    updateMemberCount();
}

void GroupChatWnd::setMembers(const std::vector<std::pair<uint32_t, std::string>>& members)
{
    if (!m_members)
        return;
    m_members->setMembers(members);
    updateTitle(QString());
    updateMemberCount();
}

// Works in two ways: a given name is taken as it is, while an empty one builds a title from the
// member list, unless the room has a name of its own. Both end in the window title and the title
// button.
void GroupChatWnd::updateTitle(const QString& name)
{
    if (name.isEmpty()) {
        if (m_hasName)
            return;
        // At most three names are collected, but the full row count goes along: with 5 members,
        // rows 0 to 2 give the names and titleFromMembers gets 3 names and the number 5.
        QStringList names;
        for (int row = 0; row < m_members->rowCount() && row < 3; ++row)
            names << m_members->index(row).data().value<RoomMemb*>()->name;
        m_roomName = GroupChatRules::titleFromMembers(names, m_members->rowCount());
        SessionModel* sessions = SessionModel::instance(false);
        // The session list is told only about a derived title, and only once the room has an id; a
        // window still waiting for its creation result has none.
        if (!roomId.empty() && sessions)
            sessions->setRoomName(roomId, m_roomName);
    } else {
        m_roomName = name;
    }
    setWindowTitle(m_roomName);
    if (!titleButton)
        return;
    // Qt buttons read a single & as the mark of a shortcut key, so it is doubled for display:
    // "R&D" is set as "R&&D". The change is made on a copy, leaving m_roomName as the real name.
    const QString shown = QString(m_roomName).replace(QLatin1Char('&'), QLatin1String("&&"));
    // Only the button text is shortened: a window 900 wide leaves 550 pixels for it. The window
    // title keeps the full name.
    titleButton->setText(QFontMetrics(titleButton->font()).elidedText(shown, Qt::ElideRight, width() - 350));
    titleButton->adjustSize();
}

void GroupChatWnd::updateMemberCount()
{
    if (m_labelRoomNum)
        m_labelRoomNum->setText(tr("群成员：%1").arg(m_members->rowCount()));
    if (m_btnTaskAt)
        m_btnTaskAt->setVisible(m_members->rowCount() <= GroupChatRules::kMentionAllLimit);
}

// Replaces the rows with the core's list; without a messaging manager the list ends up empty.
// Title and count are left to the caller.
void GroupChatWnd::reloadMembers()
{
    std::vector<std::pair<uint32_t, std::string>> members;
    if (IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr())
        core->GetRoomMemberList(roomId, members);
    m_members->setMembers(members);
    // The hover button was placed for a row of the old list, which may now hold another member or
    // be gone.
    m_hoverFilter->hideItemWidget();
}

void GroupChatWnd::showSystemTip(const QString& tip)
{
    // Read before the insertion, because the added text makes the document longer and would change
    // the answer. A reader who has scrolled up is not moved and gets a tooltip instead.
    const bool atBottom = view->isScrolledToBottom();
    view->insertTipText(tip, 0);
    if (atBottom)
        view->scrollToBottom();
    else
        view->showMsgToolTip(0, tr("系统消息：") + tip);
}

// Moves a window's registry entry to a new key; false when there is no registry or the rename
// fails.
bool GroupChatWnd::rekeyChatWnd(const std::string& oldId, const std::string& newId)
{
    ChatWndRegistry* registry = ChatWndRegistry::instance(false);
    return registry && registry->rename(oldId, newId);
}

// The creating tip is the view's first paragraph with block data; its line
// (a tip band in a table cell) takes the new text in place.
void GroupChatWnd::replaceCreatingTip()
{
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.userData())
            continue;
        // The selection runs from the start of the block to its end, so insertText replaces the
        // old text. The format is read beforehand to give the new text the same look.
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        cursor.insertText(tr("群聊创建成功"), format);
        return;
    }
    // Reached when no paragraph carries block data; the message is then added as a new tip.
    view->insertTipText(tr("群聊创建成功"), 0);
}

void GroupChatWnd::slotEvent_roomCreate(int errCode, std::string newRoomId, std::string reqId)
{
    // Accepts a result only while this window waits for one: it must have a request id, the ids
    // must match, and roomId must still be empty. m_reqId is kept after success, so the roomId
    // test is what stops a second result.
    if (m_reqId.empty() || reqId != m_reqId || !roomId.empty())
        return;
    if (errCode != 0) {
        msgBox(tr("提示"), tr("群聊创建失败"));
        close();
        return;
    }
    // From here on the room events, which compare against roomId, reach this window. The registry
    // entry moves from the request id to the room id as well, so that a lookup by room finds it.
    roomId = newRoomId;
    if (tipBar)
        tipBar->hideTip(103);
    rekeyChatWnd(m_reqId, newRoomId);
    replaceCreatingTip();
}

void GroupChatWnd::slotEvent_roomNameChanged(std::string changedRoom, std::string name, uint uid)
{
    // The empty test matters for a window still being created: its blank roomId would otherwise
    // match an event with a blank room id.
    if (changedRoom != roomId || roomId.empty())
        return;
    // Set before updateTitle; later member changes then no longer replace the name with a derived
    // title.
    m_hasName = true;
    updateTitle(QString::fromStdString(name));
    // An actor of 0 counts as the signed-in user, so the tip then says "您".
    const QString who = (uid == 0 || uid == signedInUid()) ? tr("您") : storedName(uid);
    showSystemTip(who + tr("修改了群聊名称"));
}

void GroupChatWnd::slotEvent_roomMemberChanged(Orvan::DATA_CHANGE_TYPE type, std::string changedRoom,
                                               std::vector<uint> membUids, uint uid, Orvan::ERROR_CODE err)
{
    if (changedRoom != roomId || roomId.empty())
        return;
    // This type carries no usable difference for the list, so the whole list is read again and
    // membUids is not looked at.
    if (type == Orvan::DATA_CHANGED) {
        Orvan::RoomInfo info;
        IMBusinessMngr* core = QtOrvanClient::instance()->IMMngr();
        if (core)
            core->GetRoomInfo(roomId, info);
        // Kind 101 is the tip slotEditRoomMemb shows to a user who is no longer a member.
        if (tipBar)
            for (int kind : {100, 101, 102})
                tipBar->hideTip(kind);
        reloadMembers();
        // Collected after the reload, so the request covers the members now listed.
        std::vector<uint32_t> uids;
        for (int row = 0; row < m_members->rowCount(); ++row)
            uids.push_back(m_members->index(row).data().value<RoomMemb*>()->uid);
        if (UserMngr* users = QtOrvanClient::instance()->UsrMngr())
            users->UpdateUserInfoBat(uids);
        // If info.name is empty, which is also the case without a manager, this falls back to the
        // title made from the members.
        updateTitle(QString::fromStdString(info.name));
        updateMemberCount();
        return;
    }
    GroupChatRules::MemberChangeInput in;
    // The rules take plain numbers: 1 for added, 0 for removed and -1 for other types.
    in.type = type == Orvan::DATA_ADDED ? 1 : type == Orvan::DATA_REMOVED ? 0 : -1;
    in.uids.assign(membUids.begin(), membUids.end());
    in.actor = uid;
    in.err = err;
    in.me = signedInUid();
    // The decision is made in GroupChatRules and only carried out here. The lambda looks at the
    // current rows, so the list must not be changed before this call returns.
    const GroupChatRules::MemberChange change = GroupChatRules::interpretMemberChange(
        in, [this](uint32_t member) { return m_members->hasMember(member); }, storedName);
    // Nothing, Failed and OwnLeave return from inside the switch and leave the list alone. AddOne,
    // RemoveOne and Reload break out to the shared end, which shows the tip and refreshes title
    // and count from the changed list.
    switch (change.action) {
    case GroupChatRules::MemberChange::Nothing:
        return;
    case GroupChatRules::MemberChange::Failed:
        showSystemTip(change.tip);
        return;
    case GroupChatRules::MemberChange::OwnLeave:
        msgBox(tr("提示"), change.tip);
        close();
        return;
    case GroupChatRules::MemberChange::AddOne:
        m_members->addMember(change.uid, change.name);
        break;
    case GroupChatRules::MemberChange::RemoveOne:
        m_members->removeMember(change.uid);
        m_hoverFilter->hideItemWidget();
        break;
    case GroupChatRules::MemberChange::Reload:
        reloadMembers();
        break;
    }
    showSystemTip(change.tip);
    updateTitle(QString());
    updateMemberCount();
}

void GroupChatWnd::slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info,
                                           bool onlySignature)
{
    if (type != Orvan::DATA_CHANGED || onlySignature)
        return;
    // The title may contain this member's name, so it is rebuilt when setMemberName returns true.
    if (m_members->setMemberName(info.uid, QString::fromStdString(info.name)))
        updateTitle(QString());
}

void GroupChatWnd::slotEvent_msgSendResult(std::string sentRoom, std::string msgId, bool bIsShowGrpRd,
                                           Orvan::ERROR_CODE errCode)
{
    if (sentRoom != roomId || roomId.empty())
        return;
    // A failed message gets its mark and stops here, so no send result is set for it.
    if (errCode != 0) {
        view->setMsgState(msgId, TxBlockData::MarkFailed);
        return;
    }
    view->setMsgState(msgId, TxBlockData::MarkGroup);
    view->setMsgSendResult(msgId, bIsShowGrpRd);
}

void GroupChatWnd::slotEvent_msgSentGrpRead(std::string readRoom,
                                            std::map<std::string, std::map<uint, bool>> msgid2uid2rd)
{
    if (readRoom != roomId || roomId.empty())
        return;
    // One report can cover several messages; each inner map is copied into the key type that
    // setMsgReadState is given.
    for (const auto& message : msgid2uid2rd)
        view->setMsgReadState(message.first,
                              std::map<uint32_t, bool>(message.second.begin(), message.second.end()));
}
