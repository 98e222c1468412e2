/*
 * Small drawing helpers for list rows: count texts, shortened lines, badges and the mention
 * marker. They use the font already set on the painter, and those that change the pen put it back,
 * so a row can call them in sequence.
 */
#include "client/contacts/RowPainting_p.h"

#include "client/chat/ChatPalette.h"
#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"

#include <QCoreApplication>
#include <QPainter>

namespace contacts {

QString badgeText(int count)
{
    // 99 is shown as it is, 100 becomes "99+".
    return count < 100 ? QString::number(count) : QCoreApplication::translate("QObject", "99+");
}

void drawElided(QPainter* painter, const QRect& rect, const QString& text)
{
    // Measured with the painter's current font, so the caller must set the font first.
    const QString line = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
}

void drawBadge(QPainter* painter, const QRect& rect, int side, const QString& text, int flags)
{
    ScaleGrid grid;
    grid.left = grid.right = uint32_t(side);
    drawScaleGrid(painter, getStatusPixmap(1), rect, grid);
    painter->save();
    painter->setPen(Qt::white);
    painter->drawText(rect, flags | Qt::TextSingleLine, text);
    painter->restore();
}

int drawMentionMarker(QPainter* painter, const QRect& rect)
{
    const QString marker = QCoreApplication::translate("QObject", "[有人@你] ");
    const QPen previous = painter->pen();
    painter->setPen(ChatPalette::instance()->accent);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, marker);
    painter->setPen(previous);
    // The width includes the marker's trailing space, so text placed after it needs no extra gap.
    return painter->fontMetrics().horizontalAdvance(marker);
}

} // namespace contacts
