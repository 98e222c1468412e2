/*
 * Paints a status picture, looked up by id, into a list row.
 */
#include "client/framework/RowIcons_p.h"

#include "client/framework/StatusPixmaps.h"

#include <QPainter>

void drawRowIcon(QPainter* painter, const QRect& row, int id)
{
    const QPixmap& icon = getStatusPixmap(id);
    if (icon.isNull())
        return;
    const int side = 14;
    // For a row from 0 to 29, the top is (0 + 29 - 14) / 2 = 7.
    painter->drawPixmap(QRect(row.right() - 20, (row.top() + row.bottom() - side) / 2, side, side), icon);
}
