/*
 * Lays a conversation out as bubbles on top of BaseChatBrowser: it decides when a time header is
 * due, sets the margins for each kind of block and paints the bubbles beneath the text. Message
 * data hangs on the document's blocks as user data; the state setters and the painter both find it
 * by walking the blocks. The setters change only that data and repaint, never the text. Bulk
 * insertion belongs between beginUpdate and endUpdate, whose batch flag also switches headers to
 * the full date.
 */
#include "client/chat/ChatBrowser.h"

#include "client/app/User.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatMsgToolTip.h"
#include "client/chat/DocumentBlocks.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockSeparatorData.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperTime.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

const int64_t kHeaderGapMs = 60000;
// How far a bubble, its avatar and the sender's name reach past their block.
const int kBubbleReach = 64;
const QColor kGrey(128, 128, 128);
const char* const kReminderPicture = ":/Res/ChatFrame/msg_remind.png";

bool isOwn(const TxBlockData* data)
{
    return data->senderUid == signedInUid();
}

bool isGroupLike(int roomType)
{
    return roomType == Orvan::ROOM_TYPE_GROUPCHAT || roomType == Orvan::ROOM_TYPE_BULLETIN;
}

// The header's time: the time of day for today's messages outside a batch,
// else the full date and time.
QString headerTimeText(int64_t timeMs, bool batch)
{
    const QString full = QString::fromStdString(OHelper::FormatTimeMs(timeMs, false));
    if (batch || !OHelper::IsToday(timeMs))
        return full;
    // Keeps what follows the first space. Without a space indexOf gives -1, so mid(0) returns the
    // whole text.
    return full.mid(full.indexOf(QLatin1Char(' ')) + 1);
}

} // namespace

ChatBrowser::ChatBrowser(QWidget* parent) : BaseChatBrowser(parent)
{
    // The bar starts hidden; enterEvent lets it appear while the mouse is over the view and
    // leaveEvent takes it away again.
    verticalScrollBar()->hide();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

ChatBrowser::~ChatBrowser() = default;

void ChatBrowser::clearMsgs()
{
    BaseChatBrowser::clearMsgs();
    // Forgetting the last header makes the next message start with one, even if it comes from the
    // same sender within the minute.
    m_lastHeaderTime = 0;
    m_lastHeaderSender = 0;
}

// The mode is ignored: margins and painting here know only bubbles.
void ChatBrowser::setBubbleMode(bool) {}

void ChatBrowser::insertReminderItem(ChatMsgItem& item)
{
    insertMsgHeader(item.msg->id, item.senderId, item.senderName, item.msg->time);
    auto* data = new TxBlockData(TxReminderBlock, this);
    data->setMsgItem(item);
    startMsgBlock(data);
    QTextCursor cursor = insertCursor();
    cursor.insertImage(QString::fromLatin1(kReminderPicture));
    insertParagraph();
}

void ChatBrowser::insertReminderMsg(const std::string& msgId, int64_t timeMs)
{
    const User* user = User::instance(false);
    insertMsgHeader(msgId, signedInUid(), user ? user->name : QString(), timeMs);
    auto* data = new TxBlockData(TxReminderBlock, this);
    data->senderUid = signedInUid();
    data->msgId = msgId;
    startMsgBlock(data);
    QTextCursor cursor = insertCursor();
    cursor.insertImage(QString::fromLatin1(kReminderPicture));
    insertParagraph();
    scrollToBottom();
}

// Writes a centred time line above a message unless the same sender wrote less than a minute
// before. A negative gap, from an older message inserted after a newer one, also gets a header.
void ChatBrowser::insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                                  int64_t timeMs)
{
    const int64_t previous = m_lastHeaderTime;
    // Stored even when the header is then skipped, so the gap runs from the previous message, not
    // from the last header: messages of one sender at 0, 50 and 100 seconds share one header,
    // while a gap of exactly 60000 ms starts a new one.
    m_lastHeaderTime = timeMs;
    const int64_t gap = timeMs - previous;
    if (senderUid == m_lastHeaderSender && gap >= 0 && gap < kHeaderGapMs)
        return;
    m_lastHeaderSender = senderUid;

    auto* header = new TxBlockDateTime(this);
    header->senderUid = senderUid;
    header->headerName = senderName;
    header->timeText = headerTimeText(timeMs, m_batch);
    header->msgId = std::move(msgId);

    QTextBlockFormat format;
    formatBlock(format, header);
    QTextCursor cursor = insertCursor();
    cursor.setBlockFormat(format);
    cursor.insertText(header->timeText, headerCharFormat());
    cursor.block().setUserData(header);
    // Default formats keep the message's paragraph from inheriting the header's centring and grey
    // text.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

QTextCharFormat ChatBrowser::headerCharFormat()
{
    QTextCharFormat format;
    format.setForeground(kGrey);
    // Only the point size is taken from the font, not its family.
    format.setFontPointSize(makeFont(QStringLiteral("微软雅黑"), 9).pointSizeF());
    return format;
}

// Centres the lines that are not bubbles and gives messages their margins, wider on the sender's
// side: the right for own messages, the left for others.
void ChatBrowser::formatBlock(QTextBlockFormat& format, TxBlockData* data)
{
    switch (data->kind) {
    case TxDateTimeBlock:
    case TxSeparatorBlock:
        format.setAlignment(Qt::AlignHCenter);
        return;
    case TxTipBlock:
        format.setAlignment(Qt::AlignHCenter);
        format.setTopMargin(12);
        format.setBottomMargin(12);
        return;
    case TxInlineObjectBlock:
        format.setAlignment(Qt::AlignHCenter);
        format.setBottomMargin(10);
        return;
    default:
        break;
    }
    // The base class goes first, so that the margins set below win.
    BaseChatBrowser::formatBlock(format, data);
    const bool own = isOwn(data);
    // Messages of others in groups and bulletin rooms get 12 instead of 24, as applyBlock has
    // already put a name line above them.
    const int vertical = !own && isGroupLike(data->roomType) ? 12 : 24;
    format.setTopMargin(vertical);
    format.setBottomMargin(vertical);
    if (own) {
        format.setLeftMargin(data->kind == TxTextBlock ? 60 : 30);
        format.setRightMargin(56);
    } else {
        format.setLeftMargin(56);
        format.setRightMargin(30);
    }
}

// The name line has to be written first: it fills the current paragraph and opens a new one, and
// that new one is what the base class then formats for the message.
void ChatBrowser::applyBlock(QTextBlockFormat& format, TxBlockData* data)
{
    if (isGroupLike(data->roomType) && !isOwn(data))
        writeNameLine(data->senderName);
    BaseChatBrowser::applyBlock(format, data);
}

void ChatBrowser::writeNameLine(const QString& name)
{
    QTextCursor cursor = insertCursor();
    QTextBlockFormat format;
    format.setLeftMargin(46);
    cursor.setBlockFormat(format);
    // The plain kind tells paintEvent to draw no bubble behind the name.
    cursor.block().setUserData(new TxBlockData(TxPlainBlock, this));
    cursor.insertText(name, headerCharFormat());
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

void ChatBrowser::setBatch(bool on)
{
    // Keeps beginEditBlock and endEditBlock paired: a repeated beginUpdate opens no second edit,
    // and a single endUpdate closes the batch.
    if (on == m_batch)
        return;
    m_batch = on;
    // Each insertion out of an edit lays out the document from there on, so
    // a page written above a long history moved all of it once per insertion.
    if (on) {
        // Kept as a member because the edit stays open across calls and is closed on the same
        // cursor.
        m_batchEdit = QTextCursor(document());
        m_batchEdit.beginEditBlock();
    } else {
        m_batchEdit.endEditBlock();
        m_batchEdit = QTextCursor();
    }
}

void ChatBrowser::beginUpdate()
{
    setBatch(true);
    setUpdatesEnabled(false);
}

// Does nothing without a beginUpdate before it. Painting is enabled last, after the edit has
// closed and the document is laid out.
void ChatBrowser::endUpdate()
{
    if (!m_batch)
        return;
    QTextCursor cursor = insertCursor();
    // Without a selection this removes the one character after the insertion point. It happens
    // while the edit is still open, so it costs no layout of its own.
    cursor.deleteChar();
    setInsertCursor(cursor);
    setBatch(false);
    setUpdatesEnabled(true);
}

void ChatBrowser::insertHistorySeparator()
{
    auto* separator = new TxBlockSeparatorData(this);
    startMsgBlock(separator);
    insertObjectChar(separator);
    QTextCursor cursor = insertCursor();
    cursor.insertBlock();
    setInsertCursor(cursor);
}

// Walks from the newest end and stops as soon as visit returns false, so looking up a recent
// message touches few blocks. Blocks without data or of a kind that is no message are passed over.
// The cast requires all user data in this document to be TxBlockData.
void ChatBrowser::visitMsgsBackwards(const std::function<bool(TxBlockData*)>& visit)
{
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (data && isMsgBlockKind(data->kind) && !visit(data))
            return;
    }
}

// Marks only the last block with this id; an unknown id changes nothing.
void ChatBrowser::setMsgState(const std::string& msgId, int state)
{
    visitMsgsBackwards([&](TxBlockData* data) {
        if (data->msgId != msgId)
            return true;
        data->readState = state;
        return false;
    });
    viewport()->update();
}

void ChatBrowser::setMsgStateExclusive(const std::string& msgId, int state)
{
    visitMsgsBackwards([&](TxBlockData* data) {
        if (data->msgId == msgId)
            data->readState = state;
        return true;
    });
    // Every other message still marked unread by the peer becomes read: if A is unread and B is
    // now set to unread, A turns read and B alone keeps the mark. Other states stay as they are.
    visitMsgsBackwards([&](TxBlockData* data) {
        if (data->msgId != msgId && data->readState == TxBlockData::MarkPeerUnread)
            data->readState = TxBlockData::MarkPeerRead;
        return true;
    });
    viewport()->update();
}

void ChatBrowser::setMsgReadState(const std::string& msgId, const std::map<uint32_t, bool>& readList)
{
    visitMsgsBackwards([&](TxBlockData* data) {
        if (data->msgId != msgId)
            return true;
        data->msgVersion = 1;
        // The new list replaces the old one; entries are not merged.
        data->readMap = readList;
        return false;
    });
    viewport()->update();
}

// Only success changes the message's data; a failure just repaints.
void ChatBrowser::setMsgSendResult(const std::string& msgId, bool ok)
{
    if (ok) {
        visitMsgsBackwards([&](TxBlockData* data) {
            if (data->msgId != msgId)
                return true;
            data->msgVersion = 1;
            return false;
        });
    }
    viewport()->update();
}

void ChatBrowser::setMsgNotStored(const std::string& msgId)
{
    visitMsgsBackwards([&](TxBlockData* data) {
        if (data->msgId == msgId)
            data->notStored = true;
        // Goes on after a match, so each block with this id is marked.
        return true;
    });
    viewport()->update();
}

void ChatBrowser::showMsgToolTip(uint32_t senderId, const QString& text)
{
    // Created on first use and then reused, so the signals are connected once.
    if (!m_toolTip) {
        m_toolTip = new ChatMsgToolTip(this);
        connect(m_toolTip, &QAbstractButton::clicked, this, &ChatBrowser::slotMsgToolTipClicked);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatBrowser::slotScrollValueChanged);
    }
    QRect strip = viewport()->geometry();
    // QRect's bottom is the last row inside, so the strip is 27 pixels high: for a viewport of
    // rows 0 to 399 it covers 373 to 399.
    strip.setTop(strip.bottom() - 26);
    m_toolTip->setGeometry(strip);
    m_toolTip->setSenderId(senderId);
    m_toolTip->setText(text);
    m_toolTip->show();
    m_toolTip->raise();
    m_toolTip->update();
}

void ChatBrowser::slotMsgToolTipClicked()
{
    scrollToBottom();
    if (m_toolTip)
        m_toolTip->hide();
}

void ChatBrowser::slotScrollValueChanged(int value)
{
    // Reaching the end by any kind of scrolling brings the new message into view, so the strip has
    // done its work.
    if (m_toolTip && m_toolTip->isVisible() && value == verticalScrollBar()->maximum())
        m_toolTip->hide();
}

void ChatBrowser::enterEvent(QEvent* event)
{
    BaseChatBrowser::enterEvent(event);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ChatBrowser::leaveEvent(QEvent* event)
{
    BaseChatBrowser::leaveEvent(event);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ChatBrowser::paintEvent(QPaintEvent* event)
{
    {
        // The extra scope ends this painter before the base class opens its own on the viewport,
        // as two may not be active there at once. Painting first puts the bubbles under the text.
        QPainter painter(viewport());
        const int scrolled = verticalScrollBar()->value();
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        // The bubbles of the blocks in the area, which reach a little past their blocks.
        const QRect area = event->rect().translated(0, scrolled).adjusted(0, -kBubbleReach, 0, kBubbleReach);
        for (QTextBlock block = firstBlockReaching(document(), area.top()); block.isValid();
             block = block.next()) {
            const QRect rect = layout->blockBoundingRect(block).toRect();
            // Blocks run downwards, so none after this one can reach the area. With rows 0 to 399
            // to paint and a scroll of 1000, the area spans 936 to 1463.
            if (rect.top() > area.bottom())
                break;
            auto* data = static_cast<TxBlockData*>(block.userData());
            // Layout rectangles are in document coordinates; subtracting the scroll value brings
            // them to the viewport's.
            if (data && data->kind != TxPlainBlock)
                data->paintBubble(&painter, rect.translated(0, -scrolled), block);
        }
    }
    BaseChatBrowser::paintEvent(event);
}

void ChatBrowser::resizeEvent(QResizeEvent* event)
{
    BaseChatBrowser::resizeEvent(event);
    // The strip was placed for the old viewport size; the next showMsgToolTip computes it anew.
    if (m_toolTip && m_toolTip->isVisible())
        m_toolTip->hide();
}

void ChatBrowser::contextMenuEvent(QContextMenuEvent* event)
{
    // Qt's own menu never shows.
    event->accept();
    if (actions())
        actions()->showContextMenu(event->pos());
}
