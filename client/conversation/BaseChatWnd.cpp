/*
 * Runs the everyday life of a conversation window: it ties the window to the client's signals,
 * loads and marks the room on showing, guards closing, takes drops and answers clicks in the
 * message view. The constructor connects everything before a kind has set roomId, view and input,
 * so the code here tests those before using them. Both ways of closing pass through
 * confirmCloseTransfers and then mark the room read. Clicks reach slotBrowserTrackEvent, which
 * serves bulletins and read statistics itself and hands most other buttons to
 * ChatObjectClickHandler. The sending and presence functions are refusing defaults that a kind
 * overrides.
 */
#include "client/conversation/BaseChatWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/app/ChatWndRegistry.h"
#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatObjectClickHandler.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockBulletin.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxTracker.h"
#include "client/conversation/BulletinDetailWnd.h"
#include "client/conversation/ChatInformBar.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/conversation/GrpReadStatWnd.h"
#include "client/framework/Menu.h"
#include "client/framework/Picview.h"
#include "client/framework/WidgetHelpers.h"
#include "client/pickers/MsgMgrWnd.h"
#include "core/filetransfer/FileMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>

namespace {

TxBlockData* blockData(const QTextBlock& block)
{
    // The cast is unchecked: user data set on a block of the view must be a TxBlockData. A block
    // without user data gives null, so callers test the result.
    return block.isValid() ? static_cast<TxBlockData*>(block.userData()) : nullptr;
}

} // namespace

BaseChatWnd::BaseChatWnd(Orvan::ROOM_TYPE roomType) : BaseWnd(nullptr), roomType(roomType)
{
    connectCoreSignals();
    // The window filters its own events, so an activation passes eventFilter before it reaches
    // event().
    installEventFilter(this);
    setAcceptDrops(true);
    connect(AvatarMgr::instance(true), &AvatarMgr::avatarUpdate, this, &BaseChatWnd::slotAvatarUpdate);
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    connect(hotKey, &GlobalHotKey::screenShotStart, this, &BaseChatWnd::slotScreenShotStart);
    connect(hotKey, &GlobalHotKey::screenShotCompleted, this, &BaseChatWnd::slotScreenShotCompleted);
    connect(hotKey, &GlobalHotKey::screenShotCancelled, this, &BaseChatWnd::slotScreenShotCancelled);
    // Qt copies the arguments of a queued call by their registered type name; the vector that
    // ShowMsgs takes needs this to travel that way.
    qRegisterMetaType<std::vector<Orvan::RoomMsg>>("std::vector<Orvan::RoomMsg>");
}

BaseChatWnd::~BaseChatWnd()
{
    if (ChatWndRegistry* registry = ChatWndRegistry::instance(false)) {
        // The entry goes only while it still names this window. If another window has been
        // registered for the room meanwhile, that one stays findable.
        if (!roomId.empty() && registry->find(roomId) == this)
            registry->remove(roomId);
    }
}

void BaseChatWnd::connectCoreSignals()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued delivery runs the slots later, from the event loop of the window's own thread,
    // whichever thread emits. The arguments are copied, so their types must be known to Qt's
    // meta-type system, and a slot may find the window changed since the emission.
    const auto queued = Qt::QueuedConnection;
    connect(client, &QtOrvanClient::login, this, &BaseChatWnd::slotEvent_login, queued);
    connect(client, &QtOrvanClient::msgRecvedLatest_GrpRd, this, &BaseChatWnd::slotEvent_msgRecvedLatest_GrpRd,
            queued);
    connect(client, &QtOrvanClient::msgNotStored, this, &BaseChatWnd::slotEvent_msgNotStored, queued);
    connect(client, &QtOrvanClient::fileStatusReport, this, &BaseChatWnd::slotEvent_fileStatusReport, queued);
    connect(client, &QtOrvanClient::p2pFtSend, this, &BaseChatWnd::slotEvent_p2pFtSend, queued);
    connect(client, &QtOrvanClient::p2pFtRecv, this, &BaseChatWnd::slotEvent_p2pFtRecv, queued);
    connect(client, &QtOrvanClient::msgOfflineCount, this, &BaseChatWnd::slotEvent_msgOfflineCount, queued);
    connect(client, &QtOrvanClient::msgCallback, this, &BaseChatWnd::slotEvent_msgCallback, queued);
}

void BaseChatWnd::setupChatUi()
{
    titleButton = findChild<QPushButton*>(QStringLiteral("btnTitle"));
    if (titleButton) {
        QFont font(QStringLiteral("微软雅黑"));
        // A font built from a family name alone has the default size, so the size set in the form
        // is carried over.
        font.setPointSizeF(titleButton->font().pointSizeF());
        titleButton->setFont(font);
    }
    setupSendKeyMenu();
    if (view) {
        ensureTopAnchor();
        connect(view, &BaseChatBrowser::trackEvent, this, &BaseChatWnd::slotBrowserTrackEvent);
        connect(view, &BaseChatBrowser::viewportScrolled, this, &BaseChatWnd::slotViewportScrolled);
        view->setActions(new ChatBrowserActions(view));
    }
    setupScreenShotMenu();
}

void BaseChatWnd::connectChatSignals()
{
    // A kind's form may lack any of the controls the base serves.
    connectSlotsOfPresentChildren(this);
    if (input) {
        // The input's own send request takes the same road as the send button, so both behave
        // alike.
        connect(input, &ChatTextEdit::sendMessage, this, &BaseChatWnd::on_btnSendMsg_clicked);
        connect(input, &ChatTextEdit::pasteFiles, this, &BaseChatWnd::slotSendFiles);
        connect(input, &ChatTextEdit::viewImage, this, &BaseChatWnd::slotViewImage);
    }
    if (view)
        connect(view, &TextBrowser::viewImage, this, &BaseChatWnd::slotViewImage);
}

void BaseChatWnd::focusInputOnActivate()
{
    if (!input)
        return;
    // A field of the window that holds the focus (the title's rename box)
    // keeps it: the activation comes after the click that opened it.
    const auto* field = qobject_cast<const QLineEdit*>(focusWidget());
    // A hidden or read-only line edit does not keep the focus; only one the user can type in does.
    if (field && field->isVisible() && !field->isReadOnly())
        return;
    input->setFocus();
}

bool BaseChatWnd::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        focusInputOnActivate();
    // The message actions hide their file list.
    if (event->type() == QEvent::WindowDeactivate && view && view->actions())
        view->actions()->event(event);
    return BaseWnd::event(event);
}

bool BaseChatWnd::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        focusInputOnActivate();
    return BaseWnd::eventFilter(object, event);
}

void BaseChatWnd::markRoomRead()
{
    if (roomId.empty())
        return;
    if (IMBusinessMngr* mngr = managers::im())
        mngr->SetRoomLastRecvedMsgRead(roomId, roomType, true);
}

void BaseChatWnd::showEvent(QShowEvent* event)
{
    // This runs at every showing, also when a window hidden for a screenshot returns. The first
    // page is then not loaded again, but the read marking and the peer query are repeated.
    BaseWnd::showEvent(event);
    // The first page reads the unread count, which the read marking (done
    // on the core's own thread) resets: the page comes first.
    if (!firstLoaded)
        loadFirstPage(30);
    markRoomRead();
    queryPeerStatus();
}

void BaseChatWnd::closeEvent(QCloseEvent* event)
{
    if (!confirmCloseTransfers()) {
        // Ignoring the event is what keeps the window open after the user declines; the room is
        // then not marked read either.
        event->ignore();
        return;
    }
    markRoomRead();
    BaseWnd::closeEvent(event);
}

// Qt's dialogs call reject() directly on Escape, without a close event, so the transfer question
// and the read marking are needed here as well as in closeEvent.
void BaseChatWnd::reject()
{
    if (!confirmCloseTransfers())
        return;
    markRoomRead();
    QDialog::reject();
}

// Walks the whole document, so the cost grows with the messages shown. The pointers belong to the
// document's blocks: use them at once and collect them anew after anything that may edit the view,
// such as a message box.
std::vector<TxBlockFileData*> BaseChatWnd::busyFileBlocks() const
{
    std::vector<TxBlockFileData*> busy;
    if (!view)
        return busy;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        TxBlockData* data = blockData(block);
        // The kind is tested before the cast, since only a TxFileBlock carries TxBlockFileData.
        if (data && data->kind == TxFileBlock && !static_cast<TxBlockFileData*>(data)->isIdle())
            busy.push_back(static_cast<TxBlockFileData*>(data));
    }
    return busy;
}

// True means the window may close. With no running transfer it answers at once, without a
// question; otherwise a yes also ends the transfers found.
bool BaseChatWnd::confirmCloseTransfers()
{
    if (busyFileBlocks().empty())
        return true;
    // Answer 2 is the refusal; any other answer goes on to end the transfers.
    if (msgBox(tr("提示"), tr("如果关闭窗口，将会终止文件传输。是否关闭窗口？"), true) == 2)
        return false;
    // The view may have changed while the question was open: walk it again.
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    for (TxBlockFileData* file : busyFileBlocks()) {
        if (!files)
            break;
        // A stored transfer is stopped by its id alone, while a direct one is cancelled with its
        // message, its side and the room as well.
        if (file->isOffline)
            files->stop(file->transferId);
        else
            files->CancelOnLine(file->transferId, file->msgId, file->isSender, roomId);
    }
    return true;
}

void BaseChatWnd::resizeEvent(QResizeEvent* event)
{
    BaseWnd::resizeEvent(event);
    if (titleButton) {
        const QFontMetrics metrics(titleButton->font());
        // 450 px of the width are kept from the title: a window 800 px wide leaves it 350. The
        // text starts from windowTitle() each time, so a name cut short grows back when the window
        // widens.
        QString text = metrics.elidedText(windowTitle(), Qt::ElideRight, width() - 450);
        // A button reads a single & as a shortcut mark, so "R&D" is set as "R&&D" to show
        // properly. The doubling follows the eliding, which must measure the text as it is seen.
        titleButton->setText(text.replace('&', QStringLiteral("&&")));
        titleButton->adjustSize();
    }
    layoutInformBar();
}

void BaseChatWnd::placeAtViewTop(ChatInformBar* bar)
{
    bar->adjustSize();
    const int width = view ? view->width() : this->width();
    // The bar is a child of the window, not of the view, so the view's corner is mapped to window
    // coordinates. Without a view the bar spans the top of the window.
    const QPoint topLeft = view ? view->mapTo(this, QPoint(0, 0)) : QPoint(0, 0);
    bar->setGeometry(QRect(topLeft, QSize(width, bar->barHeight(width) + 1)));
}

void BaseChatWnd::layoutInformBar()
{
    if (tipBar)
        placeAtViewTop(tipBar);
}

void BaseChatWnd::showTip(int kind, const QString& text)
{
    if (!tipBar)
        tipBar = new ChatInformBar(this);
    // The text is set before the layout, because the bar is sized from its content. One bar serves
    // all tips, so a new tip reuses the one on show.
    tipBar->setTip(kind, text);
    layoutInformBar();
    tipBar->show();
}

void BaseChatWnd::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (!mime->hasUrls())
        return;
    for (const QUrl& url : mime->urls()) {
        const QFileInfo info(QDir::toNativeSeparators(url.toLocalFile()));
        if (url.toLocalFile().isEmpty() || !info.exists())
            continue;
        // One usable entry is enough to accept the whole drag; slotSendFiles judges each entry
        // again after the drop. Folders count only in a ROOM_TYPE_CHAT room, as the other rooms
        // send files alone. A web link has no local path and is passed over.
        if (info.isFile() || (info.isDir() && roomType == Orvan::ROOM_TYPE_CHAT)) {
            event->accept();
            return;
        }
    }
}

void BaseChatWnd::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasUrls())
        slotSendFiles(event->mimeData()->urls());
}

void BaseChatWnd::slotBrowserTrackEvent(int event, bool& handled)
{
    (void)handled;
    // This comes before the block test, so that a hover ending over no block can still take the
    // menu away.
    if (view && event == TxTracker::HoverChanged && view->actions())
        view->actions()->showActionMenu(view->trackedButtonId() == TxBlockFileData::MoreId);
    if (!view)
        return;
    TxBlockData* block = blockData(view->trackedBlock());
    if (!block)
        return;
    if (event == TxTracker::Click) {
        const QPoint pos = view->viewport()->mapFromGlobal(QCursor::pos());
        // A plain click acts on bulletins only. The cursor is mapped to the viewport because the
        // block's rect is compared in those coordinates; a click beside the bulletin on the same
        // line does nothing.
        if (block->kind == TxBulletinBlock && block->rect.contains(pos))
            openBulletinDetail(0, static_cast<TxBlockBulletin*>(block)->title, block->msgId);
        return;
    }
    if (event != TxTracker::ButtonClick)
        return;
    const int buttonId = view->trackedButtonId();
    // Tested ahead of the block kinds, so the read button works the same on whatever block carries
    // it.
    if (buttonId == TxBlockData::ReadButtonId) {
        GrpReadStatWnd::showFor(this, block->readMap);
        return;
    }
    if (block->kind == TxInlineObjectBlock) {
        onLinkButton(buttonId, block);
        return;
    }
    if (block->kind == TxFileBlock) {
        // The range test relies on the ids from ReceiveId to SaveAsId being consecutive and all
        // meaning a receipt. Offline, canTransferFile shows its tip and the click ends here.
        if (buttonId >= TxBlockFileData::ReceiveId && buttonId <= TxBlockFileData::SaveAsId && !canTransferFile(false))
            return;
        if (buttonId == TxBlockFileData::ResendId && !canTransferFile(true))
            return;
    }
    ChatObjectClickHandler().handleClick(roomId, roomType, buttonId, block);
}

void BaseChatWnd::slotViewImage(const QString& file)
{
    int64_t time = 0;
    std::string msgId;
    // Only a picture from the view belongs to a message. One opened from the input is passed on
    // with time 0 and an empty id. sender() is meaningful only when the slot is called by a
    // signal.
    if (view && sender() == view) {
        if (TxBlockData* data = blockData(view->textCursor().block())) {
            time = data->time;
            msgId = data->msgId;
        }
    }
    Picview::picview()->setImageMsgInfo(roomId, time, msgId);
    Picview::picview()->showPicture(file, this);
}

// The bubbles and member rows that show the photo repaint themselves.
void BaseChatWnd::slotAvatarUpdate(uint uid)
{
    (void)uid;
}

void BaseChatWnd::showMsg(std::string strMsgId)
{
    if (view)
        view->locateMsg(strMsgId);
}

bool BaseChatWnd::sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time)
{
    (void)type;
    (void)text;
    (void)msgId;
    (void)time;
    return false;
}

bool BaseChatWnd::isPeerOnline()
{
    // With this answer on_SendOlFile shows its tip instead of sending, and slotSendFiles uses
    // sendFile up to the 1 GiB limit.
    return false;
}

void BaseChatWnd::queryPeerStatus()
{
}

bool BaseChatWnd::canSendMsg()
{
    // A missing user counts as offline. The refusal also shows a tip, so ask only when the user
    // really tries to send.
    const User* user = User::instance(false);
    if (user && user->loggedIn)
        return true;
    showTip(1, tr("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
    return false;
}

bool BaseChatWnd::canTransferFile(bool sending)
{
    const User* user = User::instance(false);
    if (user && user->loggedIn)
        return true;
    showTip(3, sending ? tr("您已经处于离线状态，无法发送文件（夹），请上线后重新尝试。")
                       : tr("您已经处于离线状态，无法接收文件（夹），请上线后重新尝试。"));
    return false;
}

void BaseChatWnd::showMsgHistory(int roomType, const std::string& roomId)
{
    MsgMgrWnd::openAtRoom(roomType, roomId);
}

void BaseChatWnd::insertCardMsg(const std::string& msgId, int64_t time, uint32_t cardUid, const QString& name)
{
    if (view)
        view->insertCardMsg(msgId, time, cardUid, name);
}

void BaseChatWnd::insertOwnBulletinMsg(const std::string& msgId, const QString& html, int64_t time)
{
    if (view)
        view->insertOwnBulletinMsg(msgId, html.toStdString(), time);
}

void BaseChatWnd::insertRelayFileMsg(const std::string& msgId, const QString& path, int64_t time, bool flag)
{
    if (view)
        view->insertRelayFileMsg(msgId, path, time, flag);
}
