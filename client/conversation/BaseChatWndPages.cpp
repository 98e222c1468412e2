// Filling a conversation window's view from the message store: the first
// page, the reload after a login, older pages, arriving messages, the
// mention bar, recalls and file-transfer reports.
#include "client/conversation/BaseChatWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/BulletinTitle.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/conversation/ChatInformBar.h"
#include "client/app/CoreManagers.h"
#include "client/conversation/ConversationCore_p.h"
#include "client/framework/SignedInUid.h"
#include "common/util/OHelperTime.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <set>

namespace {

// Both the request for older messages and the read from the store use this count, so what is
// fetched matches what loadOlderMsgs shows.
constexpr int kOlderPage = 20;
// The state tip of messages the full disk turned away.
constexpr int kNotStoredTip = 4;
constexpr int kLinkId = 1;

// The view's first paragraph: empty and one pixel high, so that older pages
// always have a paragraph to go below.
QTextBlockFormat anchorFormat()
{
    QTextBlockFormat format;
    format.setLineHeight(1, QTextBlockFormat::FixedHeight);
    return format;
}

// A uid of 0 means nobody is signed in; it matches nothing, even if 0 stands in the list of
// mentions.
bool mentionsMe(const Orvan::RoomMsg& msg)
{
    const uint32_t me = signedInUid();
    return me != 0 && std::find(msg.at_uids.begin(), msg.at_uids.end(), me) != msg.at_uids.end();
}

// The wheel turns counted towards an older page, shared by all windows.
struct WheelCount {
    // The sum of the turns counted so far; 0 means that no count is running.
    int delta = 0;
    // When the last counted turn came, for measuring the pause before the next one.
    int64_t tick = 0;
};
WheelCount g_wheel;

} // namespace

// Shrinks the page to the unread count when there are unread messages: with a pageSize of 10, 3
// unread give a page of 3, while 25 unread still give 10. firstPageSize and firstUnread stay set
// because ShowMsgs reads them.
void BaseChatWnd::loadFirstPage(int pageSize)
{
    firstPageSize = pageSize;
    // Set before the early returns, so the first load counts as done even when there is no room,
    // no manager or no message.
    firstLoaded = true;
    IMBusinessMngr* mngr = managers::im();
    if (roomId.empty() || !mngr)
        return;
    firstUnread = mngr->GetCountOfUnreadMsgs(roomId);
    if (firstUnread > 0)
        firstPageSize = std::min(firstPageSize, firstUnread);
    std::vector<Orvan::RoomMsg> msgs;
    mngr->GetLatestMsgs_Light(roomId, firstPageSize, msgs);
    if (msgs.empty())
        return;
    ShowMsgs(msgs);
    mngr->RequestGrpReadStateList(roomId);
    mngr->RequestOfflineMsgs(roomId);
}

// Expects the messages newest first. It depends on firstPageSize and firstUnread from
// loadFirstPage, and does the counting that writePage needs before it decides on the link for
// older messages.
void BaseChatWnd::ShowMsgs(std::vector<Orvan::RoomMsg> vecMsg)
{
    IMBusinessMngr* mngr = managers::im();
    if (vecMsg.empty() || !mngr || !view)
        return;
    refreshBulletinSenders(vecMsg);
    // Asks for one more than the page, which is enough to tell whether anything lies beyond it.
    // For a page of 10, a count of 11 brings the link and leaves olderCount at 1; a count of 10 or
    // less brings no link.
    olderCount = mngr->GetCountOfRoomMsgsOlderThan(roomId, Orvan::MsgPlace(), firstPageSize + 1);
    if (olderCount == 0)
        return;
    writePage(vecMsg, firstPageSize, firstUnread);
    if (firstUnread > 0) {
        // The oldest unread message that mentions the user.
        for (int i = 0; i < static_cast<int>(vecMsg.size()) && i < firstUnread; ++i) {
            // The newest message is at the front, so counting back from the end starts at the
            // oldest one and the first hit is the oldest mention.
            const Orvan::RoomMsg& msg = vecMsg[vecMsg.size() - 1 - i];
            if (!msg.at_uids.empty() && mentionsMe(msg)) {
                showMentionBar(msg);
                break;
            }
        }
    }
    view->scrollToBottom();
}

// Writes a whole page into the view, from the anchor and the link down to the newest message. The
// list must not be empty, the manager must exist and olderCount must be up to date; ShowMsgs and
// reloadLatest check all three before they call.
void BaseChatWnd::writePage(const std::vector<Orvan::RoomMsg>& msgs, int pageSize, int unread)
{
    ensureTopAnchor();
    if (pageSize < olderCount) {
        view->insertLinkButtonBlock(kLinkId, tr("查看更多消息"));
        olderCount -= pageSize;
    }
    if (unread == 0)
        view->beginUpdate();
    // The last entry is the oldest message of the page. Its place is the bound from which
    // loadOlderMsgs goes on reading.
    oldestPlace = managers::im()->GetMsgPlace(roomId, msgs.back().id);
    // Remembers what the page shows. A message of the page that is also delivered as an arrival is
    // found here by slotEvent_msgRecvedLatest_GrpRd and not written a second time.
    pageIds.clear();
    for (auto it = msgs.rbegin(); it != msgs.rend(); ++it) {
        pageIds.insert(it->id);
        writeMsg(*it);
    }
    // The separator closes the page as history only when nothing in it is unread. The same test
    // guards beginUpdate above, so the two calls stay paired.
    if (unread == 0) {
        view->insertHistorySeparator();
        view->endUpdate();
    }
}

// Writes at the view's insert cursor. That cursor is normally at the end; loadOlderMsgs moves it
// to the top for its page and puts it back afterwards.
void BaseChatWnd::writeMsg(const Orvan::RoomMsg& msg)
{
    ChatMsgItem item(roomType, &msg);
    view->insertMsg(item);
}

// Only bulletin rooms ask for their senders' details. The set turns repeated senders into one
// request each, and messages without a sender are left out.
void BaseChatWnd::refreshBulletinSenders(const std::vector<Orvan::RoomMsg>& msgs)
{
    if (roomType != Orvan::ROOM_TYPE_BULLETIN)
        return;
    std::set<uint32_t> senders;
    for (const Orvan::RoomMsg& msg : msgs) {
        if (msg.from_uid != 0)
            senders.insert(msg.from_uid);
    }
    if (!senders.empty())
        QtOrvanClient::instance()->UsrMngr()->UpdateUserInfoBat(std::vector<uint32_t>(senders.begin(), senders.end()));
}

void BaseChatWnd::slotEvent_login(int errCode)
{
    if (errCode != 0)
        return;
    if (tipBar) {
        tipBar->hideTip(1);
        tipBar->hideTip(3);
    }
    // Adding below what is shown is tried first; the latest 10 messages are read afresh only when
    // the view has no message to build on or cannot be used.
    if (!addNewerThanShown())
        reloadLatest(10);
}

// Back after a reconnection: what the view shows stays as it is (its times,
// the state of its file blocks); the stored messages newer than its newest
// one that it does not show yet come below, as arrivals do.
bool BaseChatWnd::addNewerThanShown()
{
    IMBusinessMngr* mngr = managers::im();
    if (roomId.empty() || !mngr || !view)
        return false;
    std::set<std::string> shown;
    Orvan::MsgPlace newest;
    // Walks up from the last paragraph and collects the id of each message it meets. The first
    // message block whose place the store knows, with a time other than 0, is the newest one
    // shown; if the store has no place for a block, the search goes on to the one above.
    for (QTextBlock b = view->document()->lastBlock(); b.isValid(); b = b.previous()) {
        const auto* data = static_cast<const TxBlockData*>(b.userData());
        if (!data || data->msgId.empty())
            continue;
        shown.insert(data->msgId);
        if (newest.time == 0 && isMsgBlockKind(data->kind))
            newest = mngr->GetMsgPlace(roomId, data->msgId);
    }
    if (shown.empty())
        return false;
    mngr->RequestOfflineMsgs(roomId);
    // Messages are shown but none has a known place, so there is no bound to read from. Returning
    // true keeps the view and stops the caller from reloading it.
    if (newest.time == 0)
        return true;
    Orvan::MsgPlace oldest;
    Orvan::MsgPlace last;
    mngr->GetRoomMsgEnds(roomId, oldest, last);
    // Must be read before anything is written, since new paragraphs make the document taller and
    // the old position would no longer count as the bottom.
    const bool atBottom = view->isScrolledToBottom();
    for (Orvan::RoomMsg& msg : mngr->GetMsgsPlacePeriod(roomId, newest, last)) {
        if (msg.type == 0 || shown.count(msg.id))
            continue;
        // Noted as for a page, so that the same message coming in later as an arrival is dropped.
        pageIds.insert(msg.id);
        writeArrival(msg);
        if (mentionsMe(msg))
            showMentionBar(msg);
    }
    if (atBottom)
        view->scrollToBottom();
    return true;
}

// Changes msg before writing it, because the group read marks are taken from the message itself.
// Callers therefore pass a message they may alter.
void BaseChatWnd::writeArrival(Orvan::RoomMsg& msg)
{
    if (roomType == Orvan::ROOM_TYPE_GROUPCHAT) {
        msg.read = TxBlockData::MarkGroup;
        msg.show_grp_read = true;
    } else if (roomType == Orvan::ROOM_TYPE_CHAT) {
        view->setMsgStateExclusive(msg.id, 1);
    }
    writeMsg(msg);
}

// Replaces the view's content with the newest messages, or with just the unread ones if they are
// fewer than count. With count 10, 4 unread and 11 counted in the store, the page holds 4, the
// link appears and olderCount becomes 7.
void BaseChatWnd::reloadLatest(int count)
{
    IMBusinessMngr* mngr = managers::im();
    if (roomId.empty() || !mngr || !view)
        return;
    olderCount = mngr->GetCountOfRoomMsgsOlderThan(roomId, Orvan::MsgPlace(), count + 1);
    if (olderCount == 0)
        return;
    const int unread = mngr->GetCountOfUnreadMsgs(roomId);
    if (unread > 0)
        count = std::min(count, unread);
    std::vector<Orvan::RoomMsg> msgs;
    mngr->GetLatestMsgs(roomId, count, msgs);
    if (msgs.empty())
        return;
    // Cleared only once the store has returned messages, so an empty read leaves the old content
    // in place.
    view->clearMsgs();
    writePage(msgs, count, unread);
    view->scrollToBottom();
}

void BaseChatWnd::onLinkButton(int buttonId, TxBlockData* block)
{
    (void)buttonId;
    (void)block;
    IMBusinessMngr* mngr = managers::im();
    if (!mngr)
        return;
    // Remembers how many offline messages the older page needs. If the room already has that many,
    // the page is read at once; otherwise slotEvent_msgOfflineCount reads it when enough have come
    // in.
    awaitedOffline = mngr->TryMsgsOlderThanTime(roomId, kOlderPage, oldestPlace.time);
    if (awaitedOffline >= mngr->GetCountOfRoomOfflineMsgs(roomId))
        loadOlderMsgs();
}

void BaseChatWnd::slotEvent_msgOfflineCount(std::string roomId, int reqCount)
{
    // A negative awaitedOffline means that no older page is being waited for. loadOlderMsgs sets
    // it to -1, so one click on the link does not load a second page when further counts arrive.
    if (roomId != this->roomId || awaitedOffline < 0)
        return;
    if (awaitedOffline >= reqCount)
        loadOlderMsgs();
}

void BaseChatWnd::slotEvent_msgCallback(std::string roomId, std::string msgId, uint uid)
{
    (void)uid;
    const bool chat = roomType == Orvan::ROOM_TYPE_CHAT || roomType == Orvan::ROOM_TYPE_GROUPCHAT;
    if (view && chat && roomId == this->roomId)
        removeMsgById(view, msgId);
}

// Inserts the next older page above what is shown and keeps the reader's position. Returns false
// when nothing was added.
bool BaseChatWnd::loadOlderMsgs()
{
    awaitedOffline = -1;
    IMBusinessMngr* mngr = managers::im();
    // Without a page read from the store there is nothing older than what
    // arrived (no place would read the newest messages again).
    if (!mngr || !view || oldestPlace.time == 0)
        return false;
    std::vector<Orvan::RoomMsg> msgs;
    // A working copy: oldestPlace moves on only after messages were found, so a fruitless read
    // does not change where the next one starts.
    Orvan::MsgPlace place = oldestPlace;
    mngr->GetMsgsOlderThanPlace(roomId, kOlderPage, place, msgs);
    if (msgs.empty())
        return false;
    refreshBulletinSenders(msgs);
    QScrollBar* bar = view->verticalScrollBar();
    // Height and scroll value are taken before the insertion. If the document grows from 800 to
    // 1400 with the bar at 0, the bar is set to 600 at the end and the same messages stay under
    // the reader's eyes.
    const qreal height = view->document()->size().height();
    const int value = bar->value();
    // Must come before olderPageCursor, which removes the link when this count is 0. Whether
    // anything older exists is all that matters here, so a limit of 1 is enough.
    olderCount = mngr->GetCountOfRoomMsgsOlderThan(roomId, place, 1);
    view->beginUpdate();
    view->setInsertCursor(olderPageCursor());
    oldestPlace = place;
    for (auto it = msgs.rbegin(); it != msgs.rend(); ++it)
        writeMsg(*it);
    // The empty paragraph the writers leave goes into the last one written,
    // so the first shown message keeps its paragraph.
    QTextCursor cursor = view->insertCursor();
    if (cursor.block().length() <= 1 && cursor.block().next().isValid())
        cursor.deletePreviousChar();
    // Without this the next arrival would be written in the middle of the history instead of at
    // the end.
    view->moveInsertCursorToEnd();
    view->endUpdate();
    bar->setValue(value + qRound(view->document()->size().height() - height));
    return true;
}

// Applies only to an empty document whose first paragraph has no data. That paragraph becomes the
// anchor, and a second one with normal formatting is added below it for the content.
void BaseChatWnd::ensureTopAnchor()
{
    QTextDocument* document = view->document();
    if (!document->isEmpty() || document->begin().userData())
        return;
    QTextCursor cursor(document);
    cursor.setBlockFormat(anchorFormat());
    cursor.insertBlock(QTextBlockFormat());
    view->setInsertCursor(cursor);
}

// Finds where an older page goes and opens an empty paragraph there: below the anchor, or below
// the link while older messages remain. With nothing older left, the link is removed first. If the
// document starts with neither anchor nor link, the current insert cursor is returned.
QTextCursor BaseChatWnd::olderPageCursor()
{
    QTextDocument* document = view->document();
    const QTextBlock first = document->begin();
    // A block's length includes its separator, so an empty paragraph has length 1.
    const bool anchored = !first.userData() && first.length() <= 1;
    const QTextBlock top = anchored ? first.next() : first;
    const TxBlockData* data = static_cast<TxBlockData*>(top.userData());
    const bool link = data && data->kind == TxInlineObjectBlock;
    if (!anchored && !link)
        return view->insertCursor();
    QTextCursor cursor(first);
    if (link && olderCount <= 0) {
        view->resetTracker();
        if (anchored) {
            // The link's paragraph joins the anchor, which stays without data.
            cursor.movePosition(QTextCursor::EndOfBlock);
            // Selects the anchor's separator and the link's content, but not the link's own
            // separator. With the anchor at 0 and a link paragraph at 1 of length 5, the selection
            // runs from 0 to 5, and removing it leaves one empty paragraph.
            cursor.setPosition(top.position() + top.length() - 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            cursor.block().setUserData(nullptr);
            cursor.setBlockFormat(anchorFormat());
        } else {
            cursor.select(QTextCursor::BlockUnderCursor);
            cursor.removeSelectedText();
            cursor.block().setUserData(nullptr);
            cursor.setBlockFormat(anchorFormat());
        }
    } else if (link) {
        cursor = QTextCursor(top);
        cursor.movePosition(QTextCursor::EndOfBlock);
    } else {
        cursor.movePosition(QTextCursor::EndOfBlock);
    }
    // The explicit plain format keeps the new paragraph from inheriting the anchor's one-pixel
    // height.
    cursor.insertBlock(QTextBlockFormat());
    return cursor;
}

// Loads an older page after enough quick wheel turns at the very top. Three turns of 120, each
// less than 100 ms after the one before, add up to 360 and trigger it. After a longer pause the
// count returns to 0 and the late turn itself is not counted.
void BaseChatWnd::slotViewportScrolled(int delta)
{
    if (!view || view->verticalScrollBar()->value() != view->verticalScrollBar()->minimum())
        return;
    const int64_t now = OHelper::GetTickMs();
    if (g_wheel.delta == 0) {
        g_wheel.tick = now;
        g_wheel.delta += delta;
    } else if (g_wheel.delta < 480) {
        if (now - g_wheel.tick >= 100) {
            g_wheel = WheelCount();
        } else {
            g_wheel.delta += delta;
            g_wheel.tick = now;
        }
    }
    if (g_wheel.delta >= 360) {
        loadOlderMsgs();
        g_wheel = WheelCount();
    }
}

void BaseChatWnd::slotEvent_msgRecvedLatest_GrpRd(Orvan::RoomMsg msg, Orvan::MsgReadStateMap msgid2uid2rd)
{
    if (msg.room_id != roomId || msg.type == 0 || !view)
        return;
    // The message came with a page or a reconnection and is already shown. Its id is erased, so
    // the entry serves for one arrival.
    if (pageIds.erase(msg.id) > 0)
        return;
    const bool atBottom = view->isScrolledToBottom();
    writeArrival(msg);
    if (mentionsMe(msg))
        showMentionBar(msg);
    // A reader at the bottom is taken along to the new message; one who has scrolled up keeps the
    // position and gets a strip about it instead.
    if (atBottom)
        view->scrollToBottom();
    else
        showArrivalStrip(msg);
    // A duration of 0 keeps the alert going until the window becomes active. Messages without a
    // sender do not raise it.
    if (msg.from_uid != 0 && (!isActiveWindow() || isMinimized()))
        QApplication::alert(this, 0);
    // Applied last, when the new message is already in the view and can take a state too.
    for (const auto& entry : msgid2uid2rd)
        view->setMsgReadState(entry.first, std::map<uint32_t, bool>(entry.second.begin(), entry.second.end()));
}

void BaseChatWnd::slotEvent_msgNotStored(Orvan::RoomMsg msg)
{
    if (msg.room_id != roomId || !view)
        return;
    view->setMsgNotStored(msg.id);
    // One tip, however many messages the full disk turns away.
    showTip(kNotStoredTip, tr("磁盘空间已满，有消息未能保存到本机。请腾出空间后重新登录，这些消息会重新收取。"));
}

void BaseChatWnd::showArrivalStrip(const Orvan::RoomMsg& msg)
{
    const ChatMsgItem item(roomType, &msg);
    QString text = item.senderName + QStringLiteral("：");
    // For a message of type 8 the strip shows the cached bulletin title in place of the summary.
    if (msg.type == 8)
        text += QStringLiteral("[公告]") + cachedBulletinTitle();
    else
        text += item.summaryText();
    view->showMsgToolTip(msg.from_uid, text);
}

// One bar is created at the first mention and reused, so a later mention replaces the text and the
// message that the bar leads to. It is placed anew only when it was hidden.
void BaseChatWnd::showMentionBar(const Orvan::RoomMsg& msg)
{
    if (!mentionBar) {
        mentionBar = new ChatInformBar(this);
        connect(mentionBar, &ChatInformBar::lookUpMsg, this, &BaseChatWnd::showMsg);
    }
    QString text = tr("[有人@你]  ");
    const std::string name = QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(msg.from_uid);
    // A sender whose name the local database lacks is left out, and the text follows the prefix
    // directly.
    if (!name.empty())
        text += QString::fromStdString(name) + QStringLiteral("  :  ");
    text += QString::fromStdString(msg.text);
    mentionBar->setMention(text, msg.id);
    if (mentionBar->isHidden()) {
        placeAtViewTop(mentionBar);
        mentionBar->show();
    }
}

void BaseChatWnd::slotEvent_fileStatusReport(Orvan::FileInfo info, Orvan::FileInfoExt infoext)
{
    if (view)
        view->emitFileTransfer(info, infoext);
}

void BaseChatWnd::slotEvent_p2pFtSend(std::string roomid, Orvan::P2PFtSendInfo ifo)
{
    if (view)
        view->emitP2pFileSend(roomid, ifo);
}

void BaseChatWnd::slotEvent_p2pFtRecv(std::string roomid, Orvan::P2PFtRecvInfo ifo)
{
    if (view)
        view->emitP2pFileRecv(roomid, ifo);
}

void BaseChatWnd::slotBackOnline()
{
    if (!tipBar)
        return;
    // The tip about the full disk, number 4, is not among these: a restored connection does not
    // free any space.
    for (int kind : {1, 2, 3})
        tipBar->hideTip(kind);
}
