/*
 * Keeps the single window that lists the sent mass messages. It is made hidden on first demand,
 * loads the newest page at once and puts older pages above it when the link is clicked;
 * GrpSendMsgWnd adds each new message through appendMsg. Paging rests on m_total, m_loaded and
 * m_oldest, which loadFirstPage sets up and slotEvent_msgOfflineCount continues from. From here a
 * new mass message starts either with the recipients of an old one or with an empty picker.
 */
#include "client/conversation/ReadGrpSendMsgWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/GrpSendMsgChatBrowser.h"
#include "client/chat/TxBlockButtons.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/GrpSendMembSelectWnd.h"
#include "client/conversation/GrpSendMsgWnd.h"
#include "client/framework/Picview.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

const int kFirstPage = 5;
const int kOlderPage = 10;
const int kLinkId = 1;

ReadGrpSendMsgWnd* g_instance = nullptr;

} // namespace

ReadGrpSendMsgWnd* ReadGrpSendMsgWnd::instance(bool create)
{
    // With create false the result may be null, so such a caller has to test it.
    if (!g_instance && create)
        g_instance = new ReadGrpSendMsgWnd;
    return g_instance;
}

ReadGrpSendMsgWnd::ReadGrpSendMsgWnd() : BaseChatWnd(Orvan::ROOM_TYPE_MASSCHAT)
{
    // It lives hidden between sends: the account's session ending ends it, so
    // the next account never sees these messages (closing all windows at a
    // sign-out passes over hidden ones).
    if (User* user = User::instance(false))
        connect(user, &QObject::destroyed, this, &QObject::deleteLater);
    setupUi();
    connect(QtOrvanClient::instance(), &QtOrvanClient::msgSendResult, this,
            &ReadGrpSendMsgWnd::slotEvent_msgSendResult, Qt::QueuedConnection);
}

ReadGrpSendMsgWnd::~ReadGrpSendMsgWnd()
{
    // Clearing the pointer lets the next instance(true) build a fresh window instead of returning
    // a deleted one.
    if (g_instance == this)
        g_instance = nullptr;
}

void ReadGrpSendMsgWnd::setupUi()
{
    loadDescription(QStringLiteral(":/wnd/ReadGrpSendWnd.xml"), false);
    setMinimumSize(626, 546);
    auto* chatArea = findChild<QVBoxLayout*>(QStringLiteral("chatArea"));

    auto* buttonRow = new QHBoxLayout;
    // The form starts below the title line.
    buttonRow->setContentsMargins(8, 5, 20, 0);
    auto* create = new QPushButton(QIcon(QStringLiteral(":/Res/GrpSend/newGrpSend.png")), tr("新建群发"));
    create->setObjectName(QStringLiteral("btnCreateNewGrpSend"));
    create->setFixedSize(85, 25);
    create->setFocusPolicy(Qt::NoFocus);
    buttonRow->addWidget(create, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(create, &QPushButton::clicked, this, &ReadGrpSendMsgWnd::slotBtnGrpSendClicked);
    chatArea->insertLayout(0, buttonRow);

    m_view = new GrpSendMsgChatBrowser(this);
    // Both pointers name the same browser: view lets the base class work on it, m_view keeps the
    // derived type for the calls made here.
    view = m_view;
    // The messages here are the sent ones' record: none is deleted from it.
    auto* actions = new ChatBrowserActions(m_view);
    actions->deleteAllowed = false;
    m_view->setActions(actions);
    chatArea->insertWidget(1, m_view, 1);
    titleButton = findChild<QPushButton*>(QStringLiteral("btnTitle"));
    connect(m_view, &BaseChatBrowser::trackEvent, this, &ReadGrpSendMsgWnd::slotBrowserTrackEvent);
    connect(m_view, &TextBrowser::viewImage, this, &ReadGrpSendMsgWnd::slotViewMassImage);
    // Comes last because it writes into m_view.
    loadFirstPage(kFirstPage);
}

void ReadGrpSendMsgWnd::loadFirstPage(int pageSize)
{
    IMBusinessMngr* mngr = managers::im();
    // Counted once. Messages added later by appendMsg change neither m_total nor m_loaded, so the
    // two stay comparable.
    m_total = mngr ? mngr->GetCountOfMultiSendMsgs() : 0;
    // Also catches a missing manager, whose total is 0, before mngr is used below.
    if (m_total == 0)
        return;
    m_oldest = Orvan::MsgPlace();
    const std::vector<Orvan::RoomMsg> page = mngr->GetMultiSendMsgsOlderThanPlace(m_oldest, pageSize);
    m_loaded = static_cast<int>(page.size());
    if (page.empty())
        return;
    // With 12 stored messages and a page of 5 the link appears; with 5 or fewer there is nothing
    // older to ask for.
    if (pageSize < m_total)
        m_view->insertLinkButtonBlock(kLinkId, tr("查看更多消息"));
    insertOlderMsgs(page);
}

void ReadGrpSendMsgWnd::insertOlderMsgs(const std::vector<Orvan::RoomMsg>& page)
{
    if (page.empty())
        return;
    m_view->beginUpdate();
    // Each message goes in above the one before it, so the page has to run from newest to oldest
    // for the view to read downwards in time.
    for (const Orvan::RoomMsg& msg : page)
        m_view->prependMsg(msg);
    m_view->endUpdate();
}

bool ReadGrpSendMsgWnd::hasLink() const
{
    const TxBlockData* first = TxBlockData::of(m_view->document()->begin());
    // A first block without data counts as no link.
    return first && first->kind == TxInlineObjectBlock;
}

// Loads the next older page; neither parameter is used, and a click on the link passes dummy
// values. With 20 stored messages m_loaded goes from 5 to 15 to 20, and the link disappears with
// the last step.
void ReadGrpSendMsgWnd::slotEvent_msgOfflineCount(std::string, int)
{
    // Nothing older than nothing: a page bounded by no message would be the newest.
    if (m_oldest.time == 0 || m_loaded >= m_total)
        return;
    const std::vector<Orvan::RoomMsg> page =
        managers::im()->GetMultiSendMsgsOlderThanPlace(m_oldest, kOlderPage);
    QScrollBar* bar = m_view->verticalScrollBar();
    // Height and scroll value must be read before the insertion, which changes the document.
    const qreal height = m_view->document()->size().height();
    const int value = bar->value();
    insertOlderMsgs(page);
    m_loaded += static_cast<int>(page.size());
    // The hasLink test keeps removeFirstBlock from taking away a message when no link is there.
    // The removal comes before the height is measured again, so the lost link line is counted in.
    if (m_loaded >= m_total && hasLink())
        m_view->removeFirstBlock();
    // Moves the bar by the growth above: at value 0, a document growing from 800 to 1400 gives
    // 600, and the message the user was looking at stays in place.
    bar->setValue(value + qRound(m_view->document()->size().height() - height));
}

void ReadGrpSendMsgWnd::appendMsg(Orvan::RoomMsg msg)
{
    m_view->appendMsg(std::move(msg));
}

void ReadGrpSendMsgWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    if (event == TxTracker::ButtonClick) {
        TxBlockData* block = TxBlockData::of(m_view->trackedBlock());
        if (block && block->kind == TxButtonsBlock) {
            const Orvan::RoomMsg msg = static_cast<TxBlockButtons*>(block)->msg();
            // The record holds only uids, so the names are looked up now to build the recipient
            // list.
            openGrpSendMsgWndWith(QtOrvanClient::instance()->UsrMngr()->GetUserNameList(msg.mass_uids));
            return;
        }
        if (block && block->kind == TxInlineObjectBlock) {
            slotEvent_msgOfflineCount(std::string(), 0);
            return;
        }
    }
    // Other events, and clicks on other kinds of block, get the base handling.
    BaseChatWnd::slotBrowserTrackEvent(event, handled);
}

void ReadGrpSendMsgWnd::slotBtnGrpSendClicked()
{
    // An empty list and no owner: OK in the picker then opens a new mass-message window.
    openMembSelectWnd(RecipientList(), nullptr, nullptr);
}

void ReadGrpSendMsgWnd::slotEvent_msgSendResult(std::string, std::string msgId, bool, Orvan::ERROR_CODE errCode)
{
    // A success needs no change; a failure both sets the state and marks the message as failed.
    if (errCode == Orvan::OK)
        return;
    m_view->setMsgState(msgId, -1);
    m_view->markSendFailed(msgId);
}

void ReadGrpSendMsgWnd::slotViewMassImage(const QString& file)
{
    // The signal carries only the file, so the message it belongs to is taken from the block at
    // the text cursor.
    const TxBlockData* data = TxBlockData::of(m_view->textCursor().block());
    if (!data)
        return;
    // Set before showPicture, so that the viewer already knows the message when it opens the file.
    Picview::picview()->setMassChatImageMsgInfo(data->time, data->msgId);
    Picview::picview()->showPicture(file, this);
}

void ReadGrpSendMsgWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepting without showing a menu ends the event here instead of passing it to a parent.
    event->accept();
}

void ReadGrpSendMsgWnd::showEvent(QShowEvent* event)
{
    // The frame's own handling only: no room to mark read, no room history.
    BaseWnd::showEvent(event);
    // The first page was loaded while the window was hidden, so the jump to the newest message
    // waits for the first show. Later shows keep the user's scroll position.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_view->scrollToBottom();
    }
}
