/*
 * Writes the message history as flat paragraphs at the base browser's insertion cursor and paints
 * a frame behind the message under the pointer. The writers here fill the paragraph at the cursor,
 * open a plain one after it and store the cursor back, so the next writer goes on from there. Each
 * paint walks the whole document, refreshes the rectangle kept in each message block's data and
 * tests it against the last mouse position, so a mouse move only has to store the point and
 * repaint.
 */
#include "client/chat/MsgRecordBrowser.h"

#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/SrchSytxHlighter.h"
#include "client/framework/WidgetHelpers.h"
#include "common/util/OHelperTime.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

namespace {

const int kBodyIndent = 17;

} // namespace

MsgRecordBrowser::MsgRecordBrowser(QWidget* parent) : BaseChatBrowser(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and the frame would not
    // follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

MsgRecordBrowser::~MsgRecordBrowser() = default;

void MsgRecordBrowser::setHoverHighlight(bool on)
{
    m_hoverHighlight = on;
    if (!on)
        setToolTip(QString());
    viewport()->update();
}

void MsgRecordBrowser::setHoverFrame(bool on)
{
    m_hoverFrame = on;
    if (!on)
        setToolTip(QString());
    viewport()->update();
}

void MsgRecordBrowser::setKeywordHighlight(bool on)
{
    // The old highlighter is destroyed before a new one is attached, so two never work on the
    // document at once. The keyword is not carried over: setKeyword has to follow.
    m_highlighter.reset();
    if (on) {
        m_highlighter = std::make_unique<SrchSytxHlighter>(this);
    }
}

void MsgRecordBrowser::setKeyword(const QString& keyword)
{
    if (!m_highlighter)
        return;
    m_highlighter->setSearchText(keyword);
    m_highlighter->rehighlight();
}

void MsgRecordBrowser::clearMsgs()
{
    BaseChatBrowser::clearMsgs();
    setInsertCursor(QTextCursor(document()));
}

void MsgRecordBrowser::insertMsgHeader(std::string, uint32_t senderUid, const QString& senderName,
                                       int64_t timeMs)
{
    const QString text =
        senderName + QLatin1Char(' ') + QString::fromStdString(OHelper::FormatTimeMs(timeMs, false));
    QTextBlockFormat block;
    block.setLeftMargin(0);
    block.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    QTextCharFormat chars;
    chars.setForeground(QColor(senderUid == signedInUid() ? "#008040" : "#0000ff"));
    if (m_hoverHighlight)
        chars.setFont(makeFont(QStringLiteral("微软雅黑"), 8));
    QTextCursor cursor = insertCursor();
    cursor.setBlockFormat(block);
    cursor.insertText(text, chars);
    // The default formats keep the header's colour, font and line spacing out of the body that
    // follows.
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

void MsgRecordBrowser::formatBlock(QTextBlockFormat& format, TxBlockData* data)
{
    // Date lines keep the format they come with; a block without data is indented like a message
    // body.
    if (data && data->kind == TxDateTimeBlock)
        return;
    format.setLeftMargin(kBodyIndent);
    format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
}

void MsgRecordBrowser::writePlainLine(const QString& text, const QColor& colour)
{
    moveInsertCursorToEnd();
    QTextCursor cursor = insertCursor();
    cursor.setBlockFormat(QTextBlockFormat());
    QTextCharFormat chars;
    chars.setForeground(colour);
    cursor.insertText(text, chars);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    setInsertCursor(cursor);
}

void MsgRecordBrowser::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class paints the text over the frames
        // on the same viewport.
        QPainter painter(viewport());
        const int scrolled = verticalScrollBar()->value();
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            if (!data || !isMsgBlockKind(data->kind))
                continue;
            const QTextBlockFormat format = block.blockFormat();
            QRect rect = layout->blockBoundingRect(block).toRect();
            rect.adjust(int(format.leftMargin()), 0, -int(format.rightMargin()), 0);
            // From document to viewport coordinates: a block at y 500 in a view scrolled by 480
            // lands at 20.
            rect.translate(0, -scrolled);
            data->setRect(rect, block);
            // The frame follows the text, reaching the indent's width past it.
            const QRect& text = data->rect;
            // The extra width is drawn but not hit-tested: a text 100 px wide gets a frame of 117,
            // and only the first 100 react to the pointer.
            if (hoverFramed() && text.contains(m_mousePos)) {
                painter.setPen(QPen(Qt::lightGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                painter.setBrush(QColor(255, 255, 0));
                painter.drawRect(text.left(), text.top(), text.width() + kBodyIndent, text.height());
            }
        }
    }
    BaseChatBrowser::paintEvent(event);
}

void MsgRecordBrowser::mouseMoveEvent(QMouseEvent* event)
{
    m_mousePos = event->pos();
    if (hoverFramed())
        viewport()->repaint();
    QTextBrowser::mouseMoveEvent(event);
}

void MsgRecordBrowser::wheelEvent(QWheelEvent* event)
{
    // Scrolling comes first, so a listener finds the scroll bar already moved; a purely horizontal
    // wheel step has delta 0 and is not reported.
    QTextEdit::wheelEvent(event);
    const int delta = event->angleDelta().y();
    if (delta != 0)
        emit SrchviewScrolled(delta);
}
