/*
 * Paints the band behind a tip paragraph, sized to its text and centred in the document; the text
 * itself is not drawn here.
 */
#include "client/chat/TxBlockTipData.h"

#include "client/chat/TxBlockKinds.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const int kTipBand = 14;
const ScaleGrid kTipGrid{10, 10, 10, 10};

} // namespace

TxBlockTipData::TxBlockTipData(QObject* chatView) : TxBlockData(TxTipBlock, chatView) {}

TxBlockTipData::~TxBlockTipData() = default;

void TxBlockTipData::paintBubble(QPainter* painter, const QRect& blockRect, const QTextBlock& block)
{
    if (blockRect.bottom() < 0)
        return;
    int lines = 0;
    const int width = textWidth(block, lines);
    const int documentWidth =
        block.document() ? block.document()->size().toSize().width() : blockRect.width();
    // For a text of 100 px in a 400 px document x is 150, so the band runs from 130 to 270. An
    // icon moves its left edge to 124 and is drawn at 136, before the text.
    const int x = (documentWidth - width) / 2;
    QRect band = blockRect;
    band.setLeft(x);
    band.setRight(x + width);
    band.adjust(icon.isNull() ? -20 : -26, -3, 20, 5);
    drawScaleGrid(painter, getStatusPixmap(kTipBand), band, kTipGrid);
    if (!icon.isNull())
        painter->drawPixmap(band.left() + 12, band.top() + 4, icon);
}
