/*
 * Two routes lead to the same slots. A right click goes through contextMenu, where trackBlockAt
 * stores a cursor and a message id, and the slots find the paragraph again through trackedBlock
 * rather than keeping a data pointer. The file object's list is placed by the view's own tracked
 * block, and slotActionClicked hands its choice to the shared slots, which learn from senderBlock
 * which block is meant. Login state, room type, message age and transfer state decide which
 * entries appear or are enabled.
 */
#include "client/chat/ChatBrowserActions.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/chat/BaseChatBrowser.h"
#include "client/chat/ChatActionsSupport_p.h"
#include "client/chat/ChatClipboard.h"
#include "client/chat/IChatWnd.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Menu.h"
#include "client/framework/PictureFile.h"
#include "client/framework/ShellFunctions.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/WidgetHelpers.h"
#include "client/framework/UsrDefMenu.h"
#include "common/util/OHelperTime.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QUrl>

using namespace chatactions;

namespace {

// A sent message stays recallable this long (server time).
const int64_t kRecallWindowMs = 120000;
// Transfer ids of files on the file server.
const int kServerTransferIdLength = 32;

} // namespace

ChatBrowserActions::ChatBrowserActions(BaseChatBrowser* view) : QObject(view) {}

ChatBrowserActions::~ChatBrowserActions() = default;

BaseChatBrowser* ChatBrowserActions::view() const
{
    // The cast yields null once the parent is down to its QWidget destructor, which is where Qt
    // deletes children; hence the null tests in the methods here.
    return qobject_cast<BaseChatBrowser*>(parent());
}

void ChatBrowserActions::setupActionMenu()
{
    // A second call keeps the list already built and its connection.
    if (!view() || m_actionMenu)
        return;
    m_actionMenu = std::make_unique<UsrDefMenu>();
    // The order fixes the indexes used in slotActionClicked and showActionMenu: copy is 0, forward
    // 1, send to phone 2, with the separator not counted. Reordering these lines means changing
    // both.
    m_actionMenu->addAction(tr("复制"));
    m_actionMenu->addSeparator();
    m_actionMenu->addAction(tr("转发"));
    m_actionMenu->addAction(tr("发送到手机"));
    connect(m_actionMenu.get(), &UsrDefMenu::actionClicked, this, &ChatBrowserActions::slotActionClicked);
}

// The cursor survives edits, but when its paragraph is deleted it slides into a neighbour.
// Comparing kind and id with what was stored at the hit turns that case into an invalid block, so
// an entry cannot act on the wrong message.
QTextBlock ChatBrowserActions::trackedBlock() const
{
    if (m_tracked.isNull())
        return QTextBlock();
    const QTextBlock block = m_tracked.block();
    const TxBlockData* data = TxBlockData::of(block);
    return data && isMsgBlockKind(data->kind) && data->msgId == m_trackedId ? block : QTextBlock();
}

TxBlockData* ChatBrowserActions::trackedData() const
{
    return TxBlockData::of(trackedBlock());
}

// A miss leaves the earlier tracked message in place, so callers must go by the answer and not by
// trackedBlock alone.
bool ChatBrowserActions::trackBlockAt(const QPoint& pos)
{
    BaseChatBrowser* v = view();
    if (!v)
        return false;
    QTextBlock block = v->trackedCursor().block();
    // With the view's cursor in paragraph 7 this tests 7 and then 6, and stops early at the start
    // of the document.
    for (int i = 0; i < 2 && block.isValid(); ++i, block = block.previous()) {
        const TxBlockData* data = TxBlockData::of(block);
        if (data && isMsgBlockKind(data->kind) && data->rect.contains(pos)) {
            m_tracked = QTextCursor(block);
            m_trackedId = data->msgId;
            return true;
        }
    }
    return false;
}

// Menu entries are QActions connected straight to the slots, so a QAction as sender() means the
// right-click menu. From the list the sender is the UsrDefMenu, also inside the slots that
// slotActionClicked calls. This works only while the slot is running, so slots must ask before
// handing work on.
QTextBlock ChatBrowserActions::senderBlock() const
{
    if (qobject_cast<QAction*>(sender()) || !view())
        return trackedBlock();
    return view()->trackedBlock();
}

bool ChatBrowserActions::canRelay() const
{
    BaseChatBrowser* v = view();
    // The window is recognised by its class name as a string, so renaming that class would bring
    // the entries back there without a compile error. Without a view the answer is true.
    return !(v && v->window()->inherits("ReadGrpSendMsgWnd"));
}

bool ChatBrowserActions::canOfferRecall() const
{
    BaseChatBrowser* v = view();
    if (!recallAllowed || !v)
        return false;
    // A view hosted in a window that is no IChatWnd never offers recall.
    const auto* chat = dynamic_cast<const IChatWnd*>(v->window());
    if (!chat)
        return false;
    // Listed room types refuse; a room type added later is offered recall unless it is listed
    // here.
    switch (chat->chatRoomType()) {
    case Orvan::ROOM_TYPE_BULLETIN:
    case Orvan::ROOM_TYPE_MYDEVICE:
    case Orvan::ROOM_TYPE_MASSCHAT:
    case Orvan::ROOM_TYPE_CUSTOMER_SERVICE:
        return false;
    default:
        break;
    }
    const TxBlockData* data = trackedData();
    return data && data->senderUid == signedInUid();
}

// Needs a login and the message's record in the store; the paragraph alone does not carry the time
// and read mark used here.
bool ChatBrowserActions::canRecall() const
{
    const TxBlockData* data = trackedData();
    IMBusinessMngr* messaging = im();
    Orvan::RoomMsg msg;
    if (!loggedIn() || !data || !messaging || !messaging->GetRoomMsg(data->msgId, msg))
        return false;
    // A message stamped ahead of the server clock was just sent.
    const int64_t now = OHelper::GetServerTime();
    const int64_t age = msg.time > now ? 0 : now - msg.time;
    // The limit is inclusive: an age of 120000 ms still passes, while 120001 ms falls through to
    // the read mark of a single chat.
    if (age <= kRecallWindowMs)
        return true;
    // Only single chats have a peer whose read mark counts; group and
    // service room ids are no peer's.
    return IMBusinessMngr::GetSingleChatToUserId(msg.room_id) != 0 && msg.read != 1;
}

void ChatBrowserActions::showContextMenu(const QPoint& pos)
{
    std::unique_ptr<Menu> menu = contextMenu(pos);
    if (!menu)
        return;
    // The menu is a child of the view, so Qt deletes it if the view dies inside exec's event loop.
    // The QPointer notices, and release keeps the unique_ptr from deleting it a second time. This
    // object would be gone as well, so only locals may be used after exec.
    QPointer<Menu> running(menu.get());
    menu->exec(QCursor::pos());
    // The view (and the menu with it) may have gone while the menu ran.
    if (!running)
        menu.release();
}

std::unique_ptr<Menu> ChatBrowserActions::contextMenu(const QPoint& pos)
{
    BaseChatBrowser* v = view();
    if (!v)
        return nullptr;
    // Stays 0 when no message holds pos; the entries then offered work on the view's selection,
    // not on a tracked message.
    int kind = 0;
    if (trackBlockAt(pos)) {
        // Not null here: trackBlockAt has just stored the cursor and id that trackedBlock
        // compares.
        const TxBlockData* data = trackedData();
        kind = data->kind;
        if (kind == TxImageBlock && !data->imageLoaded())
            return nullptr;
    }
    auto menu = std::make_unique<Menu>(v);
    fillMenu(*menu, kind);
    return menu;
}

// Kinds that break out of the switch share the separator, recall and delete at the end; kinds that
// return have added their own ending. A new kind must pick one of the two.
void ChatBrowserActions::fillMenu(Menu& menu, int kind)
{
    const bool online = loggedIn();
    switch (kind) {
    case TxTextBlock:
        menu.addAction(tr("复制"), this, &ChatBrowserActions::slotCopyText);
        menu.addSeparator();
        addRelayEntries(menu, online, online);
        break;
    case TxImageBlock:
        menu.addAction(tr("复制"), this, &ChatBrowserActions::slotCopyImage);
        menu.addAction(tr("另存为..."), this, &ChatBrowserActions::slotSaveAs);
        menu.addSeparator();
        if (canRelay())
            addRelayEntries(menu, online, online);
        break;
    case TxCardBlock:
        if (canRelay())
            addRelayEntries(menu, online, online);
        break;
    case TxBulletinBlock:
        addRelayEntries(menu, online, online);
        break;
    case TxAudioBlock:
        addRecallEntry(menu, false);
        addDeleteEntry(menu, false);
        return;
    case TxFileBlock:
        fillFileMenu(menu);
        return;
    case TxReminderBlock:
        // Always there, also where no other message offers it.
        menu.addAction(tr("撤回"), this, &ChatBrowserActions::slotRevokeMsg)->setEnabled(canRecall());
        addDeleteEntry(menu, false);
        return;
    default: {
        BaseChatBrowser* v = view();
        // Enabled only with a selection, so from this entry slotCopy copies the selection and not
        // the whole paragraph.
        menu.addAction(tr("复制"), this, &ChatBrowserActions::slotCopy)
            ->setEnabled(v->textCursor().hasSelection());
        menu.addAction(tr("全部选择"), v, &QTextEdit::selectAll)->setEnabled(!v->document()->isEmpty());
        return;
    }
    }
    menu.addSeparator();
    addRecallEntry(menu, false);
    addDeleteEntry(menu, false);
}

void ChatBrowserActions::fillFileMenu(Menu& menu)
{
    // Data of another class leaves the menu without entries.
    const auto* file = dynamic_cast<const TxBlockFileData*>(trackedData());
    if (!file)
        return;
    const bool finished = file->isFinished();
    menu.addAction(tr("复制"), this, &ChatBrowserActions::slotCopyFile)->setEnabled(finished);
    menu.addSeparator();
    // Forwarding needs a finished file with a 32-character transfer id, sending to the phone a
    // finished file and a login. A finished file with a 10-character id can thus go to the phone
    // but not be forwarded.
    if (canRelay())
        addRelayEntries(menu, finished && int(file->transferId.size()) == kServerTransferIdLength,
                        loggedIn() && finished);
    menu.addSeparator();
    // A direct transfer under way cannot be recalled.
    addRecallEntry(menu, !file->isOffline && !file->isIdle());
    // Stricter than recall: a running transfer blocks deletion whether it is offline or direct.
    addDeleteEntry(menu, !file->isIdle());
}

void ChatBrowserActions::addRelayEntries(Menu& menu, bool relayEnabled, bool deviceEnabled)
{
    menu.addAction(tr("转发"), this, &ChatBrowserActions::slotRelay)->setEnabled(relayEnabled);
    menu.addAction(tr("发送到手机"), this, &ChatBrowserActions::slotSend2Device)->setEnabled(deviceEnabled);
}

void ChatBrowserActions::addRecallEntry(Menu& menu, bool disabled)
{
    // canOfferRecall decides whether the entry exists, canRecall whether it is enabled. The store
    // is not asked when the caller has already disabled it.
    if (canOfferRecall())
        menu.addAction(tr("撤回"), this, &ChatBrowserActions::slotRevokeMsg)
            ->setEnabled(!disabled && canRecall());
}

void ChatBrowserActions::addDeleteEntry(Menu& menu, bool disabled)
{
    if (deleteAllowed)
        menu.addAction(tr("删除"), this, &ChatBrowserActions::slotDeleteLocalMsg)->setEnabled(!disabled);
}

void ChatBrowserActions::showActionMenu(bool show)
{
    BaseChatBrowser* v = view();
    if (!m_actionMenu || !v)
        return;
    if (!show) {
        m_actionMenu->hideMenu();
        return;
    }
    const auto* object = dynamic_cast<const TxObjectData*>(TxBlockData::of(v->trackedBlock()));
    if (!object)
        return;
    // Object buttons are laid out in document coordinates.
    QPoint point = object->buttonRect(2).bottomLeft();
    // With the button's bottom at 1500 in the document and the view scrolled to 1200, the list
    // opens at 300 in the viewport, which is then mapped to the screen.
    point.ry() -= v->verticalScrollBar()->value();
    const bool online = loggedIn();
    // Forwarding and sending need a login; copying at index 0 works offline and is left alone.
    m_actionMenu->setItemEnabled(online, 1);
    m_actionMenu->setItemEnabled(online, 2);
    m_actionMenu->popupAt(v->viewport()->mapToGlobal(point));
}

bool ChatBrowserActions::event(QEvent* e)
{
    // Activating the list deactivates the chat window too, so without the comparison the list
    // would close as soon as it took the focus.
    if (e->type() == QEvent::WindowDeactivate && m_actionMenu &&
        QApplication::activeWindow() != m_actionMenu.get())
        m_actionMenu->hideMenu();
    return QObject::event(e);
}

void ChatBrowserActions::slotActionClicked(int index)
{
    switch (index) {
    case 0:
        slotCopyFile();
        break;
    case 1:
        slotRelay();
        break;
    case 2:
        slotSend2Device();
        break;
    default:
        break;
    }
}

// The copy function must finish its work before returning, since the selection exists only during
// the call. The caret ends up at the end of the paragraph, not where it was before.
void ChatBrowserActions::copyWholeBlock(const std::function<void()>& copy)
{
    BaseChatBrowser* v = view();
    const QTextBlock block = trackedBlock();
    if (!v || !block.isValid())
        return;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Keeps the temporary selection from being painted.
    v->setUpdatesEnabled(false);
    v->setTextCursor(cursor);
    copy();
    cursor.clearSelection();
    v->setTextCursor(cursor);
    v->setUpdatesEnabled(true);
}

void ChatBrowserActions::slotCopy()
{
    BaseChatBrowser* v = view();
    if (!v)
        return;
    if (v->textCursor().hasSelection())
        v->copy();
    else
        copyWholeBlock([v] { v->copy(); });
}

void ChatBrowserActions::slotCopyText()
{
    BaseChatBrowser* v = view();
    if (!v)
        return;
    // The fragment is a copy of the selected content, so it stays usable after copyWholeBlock has
    // cleared the selection.
    QTextDocumentFragment fragment = v->textCursor().selection();
    if (!v->textCursor().hasSelection())
        copyWholeBlock([&] { fragment = v->textCursor().selection(); });
    copyFragment(fragment);
}

void ChatBrowserActions::slotCopyImage()
{
    // Without a picture the clipboard keeps what it held.
    const QString picture = pictureOf(trackedBlock());
    if (!picture.isEmpty())
        QApplication::clipboard()->setImage(readPictureFile(picture, QSize(), kPicturePixelCap));
}

void ChatBrowserActions::slotSaveAs()
{
    const QString picture = pictureOf(trackedBlock());
    if (picture.isEmpty())
        return;
    // The hour is not part of the proposed name.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(OHelper::GetTimeMs());
    // At 14:07:09 the digits after the date are 0709.
    const QString name =
        QString::asprintf("图片_%d%02d%02d%02d%02d.png", now.date().year(), now.date().month(),
                          now.date().day(), now.time().minute(), now.time().second());
    const QString path = selectSaveFile(view(), tr("save picture"), name, tr("*.png;; *.jpg;;*.jpeg;;*.bmp"));
    if (path.isEmpty())
        return;
    // Read only after a path was chosen, so cancelling the dialog costs no decoding.
    const QImage image = readPictureFile(picture, QSize(), kPicturePixelCap);
    // QImage takes the format from the suffix of the chosen path.
    if (!image.isNull())
        image.save(path);
}

void ChatBrowserActions::slotCopyFile()
{
    const auto* file = dynamic_cast<const TxBlockFileData*>(TxBlockData::of(senderBlock()));
    if (!file)
        return;
    const QFileInfo info(file->path);
    // QFileInfo follows links here, so a link whose target is gone counts as missing while
    // isSymLink still holds; that is how the two messages below are told apart.
    if (info.exists()) {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file->path)});
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(mime);
        return;
    }
    if (info.isSymLink())
        tell(tr("该快捷方式指向的路径或文件名不存在。"));
    else
        tell(file->isFolder ? tr("此文件夹不存在，可能被删除或者被移动到其它位置。")
                            : tr("此文件不存在，可能被删除或者被移动到其它位置。"));
}

// Checks the file again because the action list, unlike the right-click menu, enables forwarding
// on the login alone.
void ChatBrowserActions::slotRelay()
{
    const TxBlockData* data = TxBlockData::of(senderBlock());
    if (!data)
        return;
    switch (data->kind) {
    case TxFileBlock: {
        const auto* file = dynamic_cast<const TxBlockFileData*>(data);
        if (!file || !mayForward(*file, tr("文件夹不支持转发。"), tr("超过1G的文件不支持转发。")))
            return;
        break;
    }
    case TxTextBlock:
    case TxImageBlock:
    case TxCardBlock:
    case TxBulletinBlock:
        break;
    default:
        return;
    }
    if (shellWindows().relayMessage)
        shellWindows().relayMessage(data->msgId);
}

void ChatBrowserActions::slotRevokeMsg()
{
    // Uses the right-click message directly, as the action list has no recall entry. The paragraph
    // is not touched here; only the request goes out.
    const TxBlockData* data = trackedData();
    if (IMBusinessMngr* messaging = im(); data && messaging)
        messaging->CallbackMessage(data->msgId);
}

void ChatBrowserActions::tell(const QString& text) const
{
    tellOn(view(), text);
}
