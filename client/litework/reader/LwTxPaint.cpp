/*
 * Gives the text blocks one way to pick fonts, measure, draw single lines and settle their
 * buttons.
 */
#include "client/litework/reader/LwTxPaint_p.h"

#include "client/chat/TxObjectData.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"

#include <QObject>
#include <QPainter>
#include <QTextOption>

namespace lwtx {

QFont blockFont(int points)
{
    return makeFont(QObject::tr("微软雅黑"), points);
}

QImage statusImage(int id)
{
    return getStatusPixmap(id).toImage();
}

QSize textSize(QPainter* painter, const QString& text)
{
    return painter->boundingRect(QRect(), Qt::TextSingleLine, text).size();
}

void drawLine(QPainter* painter, const QRect& rect, const QString& text)
{
    QTextOption oneLine;
    // Without this a text a little wider than its rectangle could break onto a second line.
    oneLine.setWrapMode(QTextOption::NoWrap);
    painter->drawText(QRectF(rect), text, oneLine);
}

void finishButtons(TxObjectData& block, QPainter* painter, const QRect& rect, int scrolled)
{
    // Drawing needs viewport coordinates, so it comes before the shift: a button painted at y 20
    // with scrolled 300 ends at 320.
    block.drawObject(painter, rect);
    for (const std::unique_ptr<TxButton>& button : block.buttons) {
        if (button)
            button->rect.translate(0, scrolled);
    }
}

} // namespace lwtx
