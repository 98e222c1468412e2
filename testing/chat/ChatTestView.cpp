/*
 * Writes chat messages into a text document and paints their bubbles, so tests can check layout
 * without the chat window. The write functions append a paragraph at the document's end, preceded
 * by a name line where one is due, and attach a TxBlockData to it. paintEvent() later walks the
 * paragraphs and lets that data paint itself beneath the text. messageBlocks() and blockOf() find
 * the same data again, so read anything that painting lays out after grabView().
 */
#include "testing/chat/ChatTestView.h"

#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxObjectData.h"
#include "client/framework/WidgetHelpers.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace ovtest {

namespace {

bool isOwn(const TxBlockData& data)
{
    // Without a user session no message counts as own, so all of them are laid out as received.
    const User* user = User::instance(false);
    return user && data.senderUid == user->uid;
}

bool hasNameLine(const TxBlockData& data)
{
    return (data.roomType == Orvan::ROOM_TYPE_GROUPCHAT || data.roomType == Orvan::ROOM_TYPE_BULLETIN) &&
           !isOwn(data);
}

// The margins of a message paragraph by kind and sender.
QTextBlockFormat messageFormat(const TxBlockData& data)
{
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    // A message under a name line gets half the usual vertical margin. A colleague's group message
    // thus has 12 above and below, while an own one, or any in a single chat, has 24.
    const int vertical = !isOwn(data) && hasNameLine(data) ? 12 : 24;
    format.setTopMargin(vertical);
    format.setBottomMargin(vertical);
    if (isOwn(data)) {
        format.setLeftMargin(data.kind == TxTextBlock ? 60 : 30);
        format.setRightMargin(56);
    } else {
        format.setLeftMargin(56);
        format.setRightMargin(30);
    }
    return format;
}

} // namespace

ChatTestView::ChatTestView(QWidget* parent) : BaseChatBrowser(parent)
{
    registerTxMetaTypes();
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(makeFont(QStringLiteral("微软雅黑"), 10));
    // The viewport is filled with the white Base colour before paintEvent() runs, so the bubbles
    // drawn there lie on a clean background and under the text.
    viewport()->setAutoFillBackground(true);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(colours);
    resize(520, 640);
    // The first paragraph's top margin is not laid out: a plain line stands
    // where the chat view writes its first time header.
    document()->begin().setUserData(new TxBlockData(TxPlainBlock, this));
}

TxBlockData* ChatTestView::writeMessage(const Orvan::RoomMsg& msg, int roomType, int kind)
{
    const ChatMsgItem item(roomType, &msg);
    // Not freed here: writeBlock() attaches it to the paragraph, and from then on the document
    // deletes it.
    auto* data = new TxBlockData(kind, this);
    data->setMsgItem(item);
    AvatarMgr::instance(true)->requestAvatar(data->senderUid, false);
    return writeBlock(data, item.htmlText());
}

TxBlockData* ChatTestView::writeBlock(TxBlockData* data, const QString& html)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    // The name goes into the paragraph just inserted, and writeNameLine() opens a new one for the
    // message. Hence the second move to the end.
    if (hasNameLine(*data))
        writeNameLine(*data);
    cursor.movePosition(QTextCursor::End);
    // HTML inserted into an empty paragraph brings its own format: set it after.
    cursor.insertHtml(html);
    QTextBlockFormat format = messageFormat(*data);
    // Changes the alignment alone; a tip keeps the margins worked out for its sender and room.
    if (data->kind == TxTipBlock)
        format.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(format);
    // Format and data go to the paragraph the cursor ends in. HTML that makes several paragraphs
    // would have them on its last one, so pass a single paragraph.
    cursor.block().setUserData(data);
    return data;
}

TxObjectData* ChatTestView::writeObject(TxObjectData* data)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    if (isMsgBlockKind(data->kind) && hasNameLine(*data))
        writeNameLine(*data);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat object;
    object.setObjectType(TxChatObjectType);
    // The variant is read back by its exact type, so the pointer is stored as the base type. It
    // does not own the object; the paragraph does, through setUserData() below.
    object.setProperty(TxChatObjectProperty, QVariant::fromValue(static_cast<TxBlockData*>(data)));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // An object that is no message gets a fresh centred format without the message margins.
    cursor.setBlockFormat(isMsgBlockKind(data->kind) ? messageFormat(*data) : centred);
    cursor.block().setUserData(data);
    return data;
}

TxBlockData* ChatTestView::writeMention(TxBlockData* data, const QString& text, uint32_t uid,
                                        const QString& name)
{
    // The text is plain while writeBlock() takes HTML, so "a<b" has to become "a&lt;b" to show as
    // typed. The mention is then added at the end of that same paragraph.
    writeBlock(data, text.toHtmlEscaped());
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    mentionObject()->insertMention(cursor, uid, name, true);
    return data;
}

// Expects the document to end in an empty paragraph, which becomes the name line, and leaves a new
// empty one for the message. That one inherits the margin of 46 until the caller sets its own
// block format.
void ChatTestView::writeNameLine(const TxBlockData& data)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat format;
    format.setLeftMargin(46);
    cursor.setBlockFormat(format);
    QTextCharFormat name;
    name.setForeground(QColor(128, 128, 128));
    name.setFontPointSize(9);
    cursor.insertText(data.senderName, name);
    // Has to come before insertBlock(), after which the cursor stands in the message's paragraph.
    // The plain kind makes paintEvent() draw no bubble for the name.
    cursor.block().setUserData(new TxBlockData(TxPlainBlock, this));
    cursor.insertBlock();
    // Clears the grey 9 point format, which text typed at this cursor would otherwise carry on.
    cursor.setCharFormat(QTextCharFormat());
}

std::vector<TxBlockData*> ChatTestView::messageBlocks() const
{
    std::vector<TxBlockData*> blocks;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The cast needs every data object set in this document to be a TxBlockData. Paragraphs
        // without data are skipped.
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (data && isMsgBlockKind(data->kind))
            blocks.push_back(data);
    }
    return blocks;
}

// Searches from the top and returns the first match, or null when no message paragraph has that
// id. The document keeps ownership.
TxBlockData* ChatTestView::blockOf(const std::string& msgId) const
{
    for (TxBlockData* data : messageBlocks()) {
        if (data->msgId == msgId)
            return data;
    }
    return nullptr;
}

QImage ChatTestView::grabView()
{
    return grab().toImage();
}

void ChatTestView::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class opens its own, since a widget
        // can have only one active painter at a time.
        QPainter painter(viewport());
        const int scrolled = verticalScrollBar()->value();
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            // Paragraphs outside the visible part are handled too, not just those in view. Layout
            // positions count from the top of the document: one at 700 with the view scrolled by
            // 100 is painted at 600.
            if (data && data->kind != TxPlainBlock)
                data->paintBubble(&painter,
                                  layout->blockBoundingRect(block).toRect().translated(0, -scrolled), block);
        }
    }
    BaseChatBrowser::paintEvent(event);
}

} // namespace ovtest
