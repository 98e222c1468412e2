/*
 * Stores the reply total as the caption of its button and, by the mode fixed at construction,
 * paints either that button or a grey line. setReplyCount does not measure or repaint: the
 * button's rectangle is computed anew in paintBlock, so the view has to repaint after a change.
 */
#include "client/litework/reader/LwTxReplyHeadData.h"

#include "client/chat/TxBlockKinds.h"
#include "client/litework/reader/LwTxPaint_p.h"

#include <QFontMetrics>
#include <QPainter>

LwTxReplyHeadData::LwTxReplyHeadData(int headMode)
    : TxObjectData(TxWorkReplyHeadBlock, nullptr), mode(headMode)
{
    buttons.push_back(std::make_unique<TxButton>(CountId));
    setReplyCount(0);
}

LwTxReplyHeadData::~LwTxReplyHeadData() = default;

void LwTxReplyHeadData::setReplyCount(int count)
{
    replyCount = count;
    buttons.front()->caption = tr("全部%1条回复").arg(count);
}

void LwTxReplyHeadData::paintBlock(QPainter* painter, const QRect& rect, const QTextBlock&, int scrolled)
{
    if (mode == SeparatorMode) {
        // Width 0 makes a cosmetic pen, one pixel wide at any scale.
        painter->setPen(QPen(QColor(200, 200, 200, 255), 0));
        painter->drawLine(rect.topLeft(), rect.topRight());
    } else if (mode == CountMode) {
        TxButton* count = buttons.front().get();
        const QRect measured =
            QFontMetrics(lwtx::blockFont(10)).boundingRect(QRect(), Qt::TextSingleLine, count->caption);
        count->rect = QRect(rect.topLeft(), measured.size());
        lwtx::finishButtons(*this, painter, rect, scrolled);
    }
}
