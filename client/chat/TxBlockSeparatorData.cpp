/*
 * Draws the marker that closes the history: a centred caption with a line on either side, darker
 * near the text and lighter outside. The places are worked out from the given rectangle at each
 * drawing, and nothing is stored.
 */
#include "client/chat/TxBlockSeparatorData.h"

#include "client/chat/TxBlockKinds.h"
#include "client/framework/WidgetHelpers.h"

#include <QObject>
#include <QPainter>

namespace {

const int kTextRoom = 105; // the text's place between the lines
const int kInnerLine = 34;
const int kOuterLine = 25;

} // namespace

TxBlockSeparatorData::TxBlockSeparatorData(QObject* chatView) : TxObjectData(TxSeparatorBlock, chatView) {}

TxBlockSeparatorData::~TxBlockSeparatorData() = default;

void TxBlockSeparatorData::paintBubble(QPainter*, const QRect&, const QTextBlock&) {}

QSizeF TxBlockSeparatorData::intrinsicSize()
{
    return QSizeF(260, 18);
}

void TxBlockSeparatorData::drawObject(QPainter* painter, const QRect& r)
{
    painter->setPen(QColor(0x80, 0x80, 0x80));
    painter->setFont(makeFont(QStringLiteral("微软雅黑"), 9));
    painter->drawText(r, Qt::AlignHCenter, QObject::tr("以上是历史消息"));
    // At a width of 260 the text's room is 77 to 182. The left line runs from 77 to 43 and on to
    // 18, the right one from 182 to 216 and on to 241.
    const int x0 = r.left() + ((r.width() - kTextRoom) >> 1);
    const int y = r.top() + (r.height() >> 1);
    painter->setPen(QColor(0xcb, 0xce, 0xd8));
    painter->drawLine(x0, y, x0 - kInnerLine, y);
    painter->drawLine(x0 + kTextRoom, y, x0 + kTextRoom + kInnerLine, y);
    painter->setPen(QColor(0xdc, 0xdf, 0xe9));
    painter->drawLine(x0 - kInnerLine, y, x0 - kInnerLine - kOuterLine, y);
    painter->drawLine(x0 + kTextRoom + kInnerLine, y, x0 + kTextRoom + kInnerLine + kOuterLine, y);
}
