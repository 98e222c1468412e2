/*
 * Measures and paints one line of text that takes the width left over in a scroll area. The size
 * is derived from the view, then drawObject fits the text to the rectangle it is given and passes
 * what remains on the right to the base class, which draws the buttons.
 */
#include "client/chat/TxGroupSendMsgData.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTextOption>

TxGroupSendMsgData::TxGroupSendMsgData(int blockKind, QObject* chatView)
    : TxObjectData(blockKind, chatView), pen(QColor(102, 102, 102))
{}

TxGroupSendMsgData::~TxGroupSendMsgData() = default;

void TxGroupSendMsgData::paintBubble(QPainter*, const QRect&, const QTextBlock&) {}

QSizeF TxGroupSendMsgData::intrinsicSize()
{
    auto* area = qobject_cast<QAbstractScrollArea*>(view);
    if (!area)
        return QSizeF();
    const QFontMetrics metrics(font);
    // With a 500 pixel view, margins of 10 and 10, a 15 pixel scroll bar and a 60 pixel prefix,
    // 500 - 10 - 10 - 15 - 60 - 30 leaves 375.
    const int width = area->width() - rightMargin - leftMargin - area->verticalScrollBar()->width() -
                      metrics.horizontalAdvance(prefixText) - 30;
    return QSizeF(qMax(0, width), metrics.height());
}

void TxGroupSendMsgData::drawObject(QPainter* painter, const QRect& r)
{
    m_savedPen = painter->pen();
    painter->setPen(pen);
    const QFontMetrics metrics(font);
    QString shown = text;
    if (metrics.horizontalAdvance(shown) > r.width())
        shown = metrics.elidedText(shown, Qt::ElideRight, r.width());
    painter->setFont(font);
    // The object stands on the line's baseline: so does its text.
    painter->drawText(QPointF(r.left(), r.top() + r.height()), shown);
    QRect rest = r;
    rest.setLeft(r.left() + metrics.horizontalAdvance(shown));
    painter->setPen(m_savedPen);
    TxObjectData::drawObject(painter, rest);
}
