/*
 * Paints a small progress bar in two layers, the empty track first and the filled part over it.
 */
#include "client/chat/AttachmentProgress.h"

#include "client/framework/ScaleGrid.h"
#include "client/framework/StatusPixmaps.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kBarWidth = 86;
constexpr int kBarHeight = 5;

} // namespace

void drawAttachmentProgress(QPainter& painter, int x, int y, int percent)
{
    ScaleGrid grid;
    grid.left = 6;
    grid.right = 6;
    drawScaleGrid(&painter, getStatusPixmap(8), QRect(x, y, kBarWidth, kBarHeight), grid);
    if (percent < 1)
        return;
    // 50 percent fills 43 pixels: 12 from the picture's left end, then 31 stretched from its
    // columns 6 to 8. At 10 percent the 8 filled pixels all come from the left end.
    const int filled = kBarWidth * std::min(percent, 100) / 100;
    const QPixmap& blue = getStatusPixmap(7);
    const int head = std::min(filled, 12);
    painter.drawPixmap(QRect(x, y, head, kBarHeight), blue, QRect(0, 0, head, kBarHeight));
    if (filled > 12)
        painter.drawPixmap(QRect(x + 12, y, filled - 12, kBarHeight), blue, QRect(6, 0, 3, kBarHeight));
}
