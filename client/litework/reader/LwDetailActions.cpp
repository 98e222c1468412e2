/*
 * Turns the track events of a detail view into actions on cards, replies, members and attachments.
 * Each event is resolved through the view's currently tracked block and button id, and the block's
 * user data type selects the branch. A hover leaves the author's id and name in members, which the
 * menu action reads later. Member lists report picks back through a signal, while the task editor
 * runs as a modal dialog and writes its result to both the view and the core.
 */
#include "client/litework/reader/LwDetailActions.h"

#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/chat/TxTracker.h"
#include "client/framework/Menu.h"
#include "client/framework/SignedInUid.h"
#include "client/litework/pickers/LwSelectTaskMemberWnd.h"
#include "client/litework/pickers/LwSendScopeWnd.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "client/litework/reader/LwTxHeadData.h"
#include "client/litework/reader/LwTxReplyData.h"
#include "client/litework/reader/LwWorkBrower.h"
#include "core/client/LwBusiness.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAction>
#include <QCursor>
#include <QPointer>

// Being the panel's child, this object is deleted with it; the view and input are plain pointers
// and must stay valid as long as events arrive.
LwDetailActions::LwDetailActions(QWidget* panel, LwWorkBrower* browser, ChatTextEdit* input,
                                 QString& saveFolder)
    : QObject(panel), m_panel(panel), m_browser(browser), m_input(input), m_attachments(browser, saveFolder)
{}

LwDetailActions::~LwDetailActions() = default;

void LwDetailActions::slotBrowserTrackEvent(int code, bool&)
{
    // Applies to each link, so even the more-replies link needs a block that carries user data.
    if (!m_browser->trackedBlock().userData())
        return;
    if (code == TxTracker::HoverChanged)
        onHover();
    else if (code == TxTracker::ButtonClick)
        onClick();
}

void LwDetailActions::onHover()
{
    auto* reply = dynamic_cast<LwTxReplyData*>(m_browser->trackedBlock().userData());
    if (!reply || m_browser->trackedButtonId() != LwTxReplyData::AvatarId)
        return;
    // Kept in members because popup() returns at once and the action fires later, when the pointer
    // may be over another block.
    m_hoveredUid = reply->replyUserId();
    m_hoveredName = getUserName(m_hoveredUid);
    // A new menu for each hover; the one before goes when it closes.
    m_atMenu = new Menu(m_panel);
    // Deletion on close also resets the QPointer, so atMenu() gives null once the menu is gone.
    m_atMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* at = m_atMenu->addAction(tr("@ TA"));
    connect(at, &QAction::triggered, this, &LwDetailActions::slot_AtSomeBody);
    m_atMenu->popup(QCursor::pos());
}

void LwDetailActions::onClick()
{
    QTextBlockUserData* data = m_browser->trackedBlock().userData();
    const int id = m_browser->trackedButtonId();
    // Tested before the block's type, so this id must differ from the link ids of all block types;
    // those are compared only within their own type.
    if (id == LwWorkBrower::MoreRepliesId) {
        m_browser->showMoreReplies();
        return;
    }
    if (auto* head = dynamic_cast<LwTxHeadData*>(data)) {
        if (id == LwTxHeadData::AuthorId)
            openPersonalCard(head->creator, 0, 0);
        else if (id == LwTxHeadData::MembersId)
            showMembers(head);
        else if (id == LwTxHeadData::ReadersId)
            showReaders(head);
        return;
    }
    if (auto* attachment = dynamic_cast<LwTxAttachData*>(data)) {
        m_attachments.handle(id, attachment);
        return;
    }
    if (auto* reply = dynamic_cast<LwTxReplyData*>(data)) {
        if (id == LwTxReplyData::AvatarId)
            openPersonalCard(reply->replyUserId(), 0, 0);
        else if (id == LwTxReplyData::AnswerId)
            answerReply(reply);
        else if (id == LwTxReplyData::DeleteId)
            deleteReply(reply);
    }
}

void LwDetailActions::slot_AtSomeBody()
{
    QTextCursor cursor = m_input->textCursor();
    // textCursor() returns a copy, so the cursor has to be set back for the caret to follow the
    // insertion.
    m_input->mentionObject()->insertMention(cursor, m_hoveredUid, m_hoveredName, true);
    m_input->setTextCursor(cursor);
    m_input->setFocus();
}

void LwDetailActions::answerReply(LwTxReplyData* reply)
{
    const uint32_t uid = reply->replyUserId();
    const QString name = getUserName(uid);
    // Discards any draft, so the answer starts with the label alone, such as "回复 Li：" for an
    // author named Li.
    m_input->clear();
    QTextCursor cursor = m_input->textCursor();
    m_input->replyObject()->insertReply(cursor, uid, tr("回复 ") + name + tr("："));
    m_input->setTextCursor(cursor);
    m_input->setFocus();
}

void LwDetailActions::deleteReply(LwTxReplyData* reply)
{
    reply->setValid(false);
    // A copy, because the block's data may be gone once the view removes the reply.
    const LWCORE::LW_REPLY_DATA record = reply->reply();
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        lw->PostDelReply(record.workid, record.replyid);
    m_browser->removeReply(record.replyid);
}

void LwDetailActions::slot_AddAtSomebody(unsigned int uid, QString name, LwSendScopeWnd* window)
{
    // A pick from a list that is already closed or hidden must not change the input.
    if (!window || !window->isVisible())
        return;
    QTextCursor cursor = m_input->textCursor();
    m_input->mentionObject()->insertMention(cursor, uid, name, true);
    m_input->setTextCursor(cursor);
    m_input->setFocus();
    window->close();
}

void LwDetailActions::openMemberList(int listMode, const std::vector<uint32_t>& ids)
{
    auto* list = new LwSendScopeWnd(m_panel);
    list->listMode = listMode;
    list->setMemberIds(std::vector<uint>(ids.begin(), ids.end()));
    list->bringToFront();
    connect(list, &LwSendScopeWnd::signal_LwMemClicked, this, &LwDetailActions::slot_AddAtSomebody);
}

void LwDetailActions::showMembers(LwTxHeadData* head)
{
    if (head->workType != 1) {
        openMemberList(0, head->scopeUserIds());
        return;
    }
    // The creator of a closed task gets the plain list, like any other reader.
    if (signedInUid() == head->creator && !head->closed)
        editTaskMembers(head);
    else
        openMemberList(0, head->taskMemberIds());
}

void LwDetailActions::showReaders(LwTxHeadData* head)
{
    // A task's readers only while it is open; other kinds have no closed state.
    if (signedInUid() != head->creator || (head->workType == 1 && head->closed))
        return;
    openMemberList(2, head->readMemberIds());
}

void LwDetailActions::editTaskMembers(LwTxHeadData* head)
{
    IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr();
    // The picker needs a name for each present member, so without the messaging core it isn't
    // opened.
    if (!im)
        return;
    // What the dialog needs of the header, by value: the view may show
    // another item, and the header be gone, when the dialog ends.
    const int64_t workId = head->workId;
    const uint32_t creator = head->creator;
    const std::vector<uint32_t> before = head->taskMemberIds();
    // exec() runs a nested event loop in which the panel can be destroyed and take the dialog
    // along, hence the guarded pointer.
    QPointer<LwSelectTaskMemberWnd> picker = new LwSelectTaskMemberWnd(m_panel, QString(), std::string());
    for (uint32_t uid : before)
        picker->addInvitee(uid, QString::fromStdString(im->GetNameOfUser(uid)));
    const int answer = picker->exec();
    // This object belongs to the same panel and may be gone too, so no member may be touched
    // before this check.
    if (!picker)
        return;
    const std::map<uint32_t, std::string> chosen = picker->selectedMembers();
    // Placed before the answer is checked, so a cancelled dialog is freed as well.
    picker->deleteLater();
    if (answer != 1)
        return;
    std::vector<uint32_t> members;
    for (const auto& member : chosen) {
        // The header's list leaves out the signed-in user, while the core gets the full choice:
        // for user 7 choosing 7, 9 and 12, the header takes 9 and 12.
        if (member.first != signedInUid())
            members.push_back(member.first);
    }
    // Looked up again by id, because the header from before the dialog may no longer exist; null
    // means there is nothing to refresh.
    if (LwTxHeadData* shown = m_browser->header(workId)) {
        shown->setTaskMemberIds(members);
        m_browser->viewport()->update();
    }
    // Sends the members from before the dialog along with the new choice.
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        lw->PostWorkSetMember(creator, workId, before, chosen);
}
