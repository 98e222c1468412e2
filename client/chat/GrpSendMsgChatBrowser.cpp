/*
 * Writes mass messages as runs of paragraphs and paints a frame around each one. A message is a
 * date header, a recipients line, its content, a button row and an empty paragraph for whatever
 * follows. Each writing step takes the shared insert cursor and stores it back, so the steps must
 * run in that order. Painting has no list of messages: it finds them again by the kind of data on
 * the paragraphs, so the header must stay directly above the recipients line.
 */
#include "client/chat/GrpSendMsgChatBrowser.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/ChatPalette.h"
#include "client/chat/MsgTextHtml.h"
#include "client/chat/TxBlockAudioData.h"
#include "client/chat/TxBlockButtons.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxGroupSendMsgData.h"
#include "client/framework/StatusPixmaps.h"
#include "common/util/OHelperTime.h"
#include "core/client/UserMngr.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

const int kMassRoomType = 5;
const int kWarningPicture = 4;
const int kContinueButton = 16;
const char* const kWarningIconName = "WarningIcon";

// Left and right margins of every paragraph of a mass message.
QTextBlockFormat massBlockFormat()
{
    QTextBlockFormat format;
    format.setLeftMargin(35);
    format.setRightMargin(30);
    return format;
}

int kindOf(const QTextBlock& block)
{
    const TxBlockData* data = TxBlockData::of(block);
    return data ? data->kind : -1;
}

bool isBlank(const QTextBlock& block)
{
    // A paragraph's length includes its separator, so an empty one has length 1. One that carries
    // data is not blank even without text.
    return block.length() <= 1 && !block.userData();
}

QTextCharFormat objectFormat(TxBlockData* data)
{
    QTextCharFormat format;
    format.setObjectType(TxChatObjectType);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    // The format holds a bare pointer, so the object must live as long as the character that
    // carries it.
    format.setProperty(TxChatObjectProperty, QVariant::fromValue(data));
    return format;
}

QRect boundsOf(const QTextBlock& block)
{
    return block.document()->documentLayout()->blockBoundingRect(block).toRect();
}

} // namespace

GrpSendMsgChatBrowser::GrpSendMsgChatBrowser(QWidget* parent) : ChatBrowser(parent) {}

GrpSendMsgChatBrowser::~GrpSendMsgChatBrowser() = default;

void GrpSendMsgChatBrowser::appendMsg(Orvan::RoomMsg msg)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    // The empty paragraph that writeMsg leaves at the end is reused, so messages in a row gain no
    // extra line.
    if (!isBlank(cursor.block()))
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
    writeMsg(msg);
}

void GrpSendMsgChatBrowser::prependMsg(Orvan::RoomMsg msg)
{
    QTextBlock at = document()->begin();
    // An inline object block at the very top stays there, and the message goes in below it.
    if (kindOf(at) == TxInlineObjectBlock)
        at = at.next();
    if (!at.isValid()) {
        appendMsg(std::move(msg));
        return;
    }
    QTextCursor cursor(at);
    // A paragraph keeps its data when text goes in front of it only by
    // being rewritten after the new message: the header of the message
    // shown first.
    const bool rewrite = kindOf(at) == TxDateTimeBlock;
    // Holds the old header's values on the stack until it can be written again under the new
    // message.
    TxBlockDateTime below(this);
    if (rewrite) {
        const auto* header = static_cast<const TxBlockDateTime*>(TxBlockData::of(at));
        below.msgId = header->msgId;
        below.senderUid = header->senderUid;
        below.headerName = header->headerName;
        below.time = header->time;
        resetTracker();
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // This deletes the old header data, which is why its fields were copied out first. The
        // emptied paragraph stays and takes the new message's header.
        cursor.block().setUserData(nullptr);
    } else if (!isBlank(at)) {
        // Text without data: an empty paragraph in front of it.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        // insertBlock leaves the cursor in the paragraph with the old text, so it steps back to
        // the empty one.
        cursor.movePosition(QTextCursor::PreviousBlock);
    }
    setInsertCursor(cursor);
    writeMsg(msg);
    // writeMsg ends on a fresh paragraph, and the saved header goes into it, above its own
    // recipients line.
    if (rewrite)
        insertMsgHeader(below.msgId, below.senderUid, below.headerName, below.time);
    // No empty paragraph between the new message and the one below it.
    cursor = insertCursor();
    // A rewritten header leaves an empty paragraph behind it, which paintFrames would take for the
    // recipients line. Deleting its separator joins it with the paragraph below.
    if (isBlank(cursor.block()) && cursor.block().next().isValid())
        cursor.deleteChar();
    setInsertCursor(cursor);
}

void GrpSendMsgChatBrowser::writeMsg(const Orvan::RoomMsg& msg)
{
    // With no sender name the header shows the time alone.
    insertMsgHeader(msg.id, 0, QString(), msg.time);
    writeRecipients(msg);
    writeContent(msg);
    writeButtonRow(msg);
    QTextCursor cursor = insertCursor();
    QTextBlockFormat next = massBlockFormat();
    next.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    cursor.insertBlock(next, QTextCharFormat());
    setInsertCursor(cursor);
    setTextCursor(cursor);
}

void GrpSendMsgChatBrowser::insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                                            int64_t timeMs)
{
    auto* header = new TxBlockDateTime(this);
    header->senderUid = senderUid;
    header->headerName = senderName;
    header->time = timeMs;
    header->timeText = QString::fromStdString(OHelper::FormatTimeMs(timeMs, false));
    header->msgId = std::move(msgId);

    QTextBlockFormat format;
    formatBlock(format, header);
    const QTextCharFormat chars = headerCharFormat();
    QTextCursor cursor = insertCursor();
    cursor.setBlockFormat(format);
    cursor.insertText(senderName, chars);
    cursor.insertText(QStringLiteral("  ") + header->timeText, chars);
    // The document now owns the header. This comes before insertBlock, which moves the cursor on
    // to the next paragraph.
    cursor.block().setUserData(header);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

void GrpSendMsgChatBrowser::writeRecipients(const Orvan::RoomMsg& msg)
{
    QStringList names;
    for (const auto& user : QtOrvanClient::instance()->UsrMngr()->GetUserNameList(msg.mass_uids))
        names << QString::fromStdString(user.second);

    QTextBlockFormat format = massBlockFormat();
    format.setAlignment(Qt::AlignLeft);
    format.setTopMargin(15);
    format.setBottomMargin(19);
    QTextCursor cursor = insertCursor();
    cursor.setBlockFormat(format);
    // Counts the names the user manager returned, not the ids in the message: three names give
    // "群发给3人：".
    const QString caption = tr("群发给%1人：").arg(names.size());
    cursor.insertHtml(QStringLiteral("<font color=\"#2786e4\">%1</font>").arg(caption.toHtmlEscaped()));

    auto recipients = std::make_unique<TxGroupSendMsgData>(TxTextBlock, this);
    recipients->rightMargin = static_cast<int>(format.rightMargin());
    recipients->leftMargin = static_cast<int>(format.leftMargin());
    recipients->prefixText = caption;
    recipients->font = font();
    recipients->setText(names.join(tr("、")));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), objectFormat(recipients.get()));
    // Moving the pointer leaves the object's address unchanged, so the one stored in the format
    // still holds. The paragraph itself gets no block data, so kindOf gives -1 for it.
    m_recipientObjects.push_back(std::move(recipients));
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

void GrpSendMsgChatBrowser::writeContent(const Orvan::RoomMsg& msg)
{
    ChatMsgItem item(kMassRoomType, &msg);
    switch (msg.type) {
    case 1:
    case 2: {
        QTextBlockFormat format = massBlockFormat();
        format.setTopMargin(15);
        format.setBottomMargin(5);
        format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
        QTextCursor cursor = insertCursor();
        cursor.setBlockFormat(format);
        cursor.insertHtml(plainTextToHtml(msg.text));
        setInsertCursor(cursor);
        return;
    }
    case 5: {
        auto* file = new TxBlockFileData(this);
        file->setMsgItem(item);
        // File, picture and voice follow the same order: fill the block from the message, attach
        // it to the paragraph, then insert what is shown.
        attachBlock(file);
        if (file->isPending())
            connectFileBlock(file);
        insertObjectChar(file);
        return;
    }
    case 6: {
        auto* picture = new TxBlockData(TxImageBlock, this);
        picture->setMsgItem(item);
        attachBlock(picture);
        picture->setImageLoaded(insertPicture(QString::fromStdString(msg.text)));
        return;
    }
    case 7: {
        auto* voice = new TxBlockAudioData(this);
        voice->setMsgItem(item);
        attachBlock(voice);
        insertObjectChar(voice);
        return;
    }
    default:
        return; // cards and bulletins show no content
    }
}

void GrpSendMsgChatBrowser::attachBlock(TxBlockData* data)
{
    QTextBlockFormat format;
    format.setLeftMargin(35);
    format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor = insertCursor();
    // Attaches to the empty paragraph that writeRecipients left, and hands the block over to the
    // document.
    cursor.block().setUserData(data);
    cursor.setBlockFormat(format);
    setInsertCursor(cursor);
}

void GrpSendMsgChatBrowser::writeButtonRow(const Orvan::RoomMsg& msg)
{
    QTextCursor cursor = insertCursor();
    // The row needs a paragraph of its own, because the content's paragraph may already carry a
    // block and a paragraph holds only one.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    auto* row = new TxBlockButtons(this);
    // Whole button pictures: the push buttons' status pictures are slices
    // that only a style sheet stretches.
    row->addImageButton(kContinueButton, tr("继续发消息"), QPixmap(":/Res/GrpSend/continue_click.png"),
                        QPixmap(":/Res/GrpSend/continue_hover.png"), QPixmap(":/Res/GrpSend/continue_normal.png"));
    row->setMsg(msg);
    if (msg.read == TxBlockData::MarkFailed) {
        // Recording the state here makes markSendFailed skip this row, so it never gets a second
        // icon.
        row->readState = TxBlockData::MarkFailed;
        // The cursor is passed by reference and ends up behind the icon, so the button follows to
        // its right.
        putWarningIcon(cursor);
    }
    QTextBlockFormat format = massBlockFormat();
    format.setRightMargin(32);
    format.setAlignment(Qt::AlignRight);
    format.setBottomMargin(23);
    cursor.setBlockFormat(format);
    cursor.block().setUserData(row);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), objectFormat(row));
    setInsertCursor(cursor);
}

void GrpSendMsgChatBrowser::putWarningIcon(QTextCursor& cursor)
{
    const QUrl name(QString::fromLatin1(kWarningIconName));
    // The picture is stored once under its name and shared by later icons. The test runs each time
    // because clearing a document also drops its resources.
    if (document()->resource(QTextDocument::ImageResource, name).isNull())
        document()->addResource(QTextDocument::ImageResource, name, getStatusPixmap(kWarningPicture));
    cursor.insertHtml(QStringLiteral("<img src=\"%1\" title=\"%2\">&nbsp;&nbsp;&nbsp;")
                          .arg(QString::fromLatin1(kWarningIconName), tr("发送失败")));
    setTextCursor(cursor);
}

void GrpSendMsgChatBrowser::markSendFailed(std::string msgId)
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        TxBlockData* data = TxBlockData::of(block);
        // Rows already marked are passed over, so repeated calls for one message add a single
        // icon. The walk goes on after a match and marks each row with this id.
        if (!data || data->kind != TxButtonsBlock || data->msgId != msgId ||
            data->readState == TxBlockData::MarkFailed)
            continue;
        data->readState = TxBlockData::MarkFailed;
        QTextCursor cursor = textCursor();
        // The start of the paragraph lies before the button's character, so the icon appears on
        // the left, as in writeButtonRow.
        cursor.setPosition(block.position());
        putWarningIcon(cursor);
    }
    viewport()->update();
}

void GrpSendMsgChatBrowser::beginUpdate()
{
    setBatch(true);
    // Painting stays off until endUpdate, so each beginUpdate needs its endUpdate, also when
    // nothing was added in between.
    setUpdatesEnabled(false);
}

void GrpSendMsgChatBrowser::endUpdate()
{
    if (!inBatch())
        return;
    setBatch(false);
    setUpdatesEnabled(true);
}

void GrpSendMsgChatBrowser::paintEvent(QPaintEvent* event)
{
    {
        // This painter must be gone before the base class paints, since a widget takes only one
        // active painter at a time. The braces end it in time.
        QPainter painter(viewport());
        paintFrames(painter);
    }
    // The text over the frames; no bubbles.
    BaseChatBrowser::paintEvent(event);
}

void GrpSendMsgChatBrowser::paintFrames(QPainter& painter)
{
    const int scrolled = verticalScrollBar()->value();
    const int width = this->width() - verticalScrollBar()->width();
    const ChatPalette* palette = ChatPalette::instance();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (kindOf(block) != TxDateTimeBlock)
            continue;
        // The recipients line, the content paragraphs and the button row.
        const QTextBlock recipients = block.next();
        if (!recipients.isValid())
            break;
        const QTextBlockFormat format = recipients.blockFormat();
        const int left = static_cast<int>(format.leftMargin());
        const int right = static_cast<int>(format.rightMargin());
        const QRect top = boundsOf(recipients);
        // The frame grows from the recipients line downwards, so the date header stays above it.
        QRect frame = top;
        QTextBlock part = recipients.next();
        // Stopping at the next header keeps a message without a button row from swallowing the one
        // below.
        for (; part.isValid() && kindOf(part) != TxButtonsBlock && kindOf(part) != TxDateTimeBlock;
             part = part.next()) {
            const QRect content = boundsOf(part);
            frame |= content;
            // Blocks keep their place in viewport coordinates, so it is refreshed at each paint
            // with the current scroll position.
            if (TxBlockData* data = TxBlockData::of(part))
                data->setRect(content.adjusted(left, -scrolled, -right, -scrolled), part);
        }
        if (kindOf(part) == TxButtonsBlock) {
            QRect buttons = boundsOf(part);
            // A row not laid out yet is framed at its usual height.
            if (buttons.height() < 10)
                buttons.setHeight(24);
            frame |= buttons;
            // Continues the outer loop behind the row. Without a row the loop simply walks on from
            // this header to the next.
            block = part;
        }
        // For bounds starting at x 0, a width of 600 and margins of 35 and 30, the frame runs from
        // x 25 and is 555 px wide: 600 less 65 plus 10 on either side.
        frame.setWidth(width);
        frame.adjust(left, -scrolled, -right, -scrolled);
        frame.adjust(-10, -6, 10, 10);
        const QPen pen = painter.pen();
        painter.setPen(palette->frame);
        painter.drawRect(frame);
        painter.setPen(pen);
        QRect header = top;
        header.setWidth(width);
        header.adjust(left, -scrolled, -right, -scrolled);
        // One pixel less than the frame at the left and top, so the fill does not cover the line
        // just drawn. At the right the same 10 suffice, because drawRect puts its line one pixel
        // beyond the rectangle.
        header.adjust(-9, -5, 10, 10);
        painter.fillRect(header, palette->headerFill);
    }
}
