/*
 * Stretches a picture over a rectangle in up to nine parts, so that a frame keeps its corners:
 * these are drawn at their own size, the edges stretch along one direction and the centre along
 * both.
 */
#include "client/framework/ScaleGrid.h"

#include <QPainter>
#include <QPixmap>

namespace {

struct Part {
    QRectF source;
    QRectF target;
};

} // namespace

void drawScaleGrid(QPainter* painter, const QPixmap& pixmap, const QRect& r, const ScaleGrid& grid)
{
    if (!painter || pixmap.isNull())
        return;
    const qreal l = grid.left, t = grid.top, rt = grid.right, b = grid.bottom;
    // Source rectangles in pixels of the picture, targets in the painter's.
    const qreal ratio = pixmap.devicePixelRatio();
    // The grid's margins are in device-independent pixels, so the picture's size is brought to the
    // same unit.
    const qreal w = pixmap.width() / ratio, h = pixmap.height() / ratio;
    const qreal cw = r.right() - r.left() - l - rt, ch = r.bottom() - r.top() - t - b;
    const qreal sw = w - l - rt, sh = h - t - b;
    const qreal x = r.left(), y = r.top(), right = r.right(), bottom = r.bottom();

    Part parts[9];
    int count = 0;
    // A picture 30 wide with margins of 10 has a middle of 10, stretched to cw. Parts with a zero
    // margin are left out below.
    parts[count++] = {{l, t, sw, sh}, {x + l, y + t, cw, ch}};
    if (l && t)
        parts[count++] = {{0, 0, l, t}, {x, y, l, t}};
    if (t)
        parts[count++] = {{l, 0, sw, t}, {x + l, y, cw, t}};
    if (rt && t)
        parts[count++] = {{w - rt, 0, rt, t}, {right - rt, y, rt, t}};
    if (rt)
        parts[count++] = {{w - rt, t, rt, sh}, {right - rt, y + t, rt, ch}};
    if (rt && b)
        parts[count++] = {{w - rt, h - b, rt, b}, {right - rt, bottom - b, rt, b}};
    if (b)
        parts[count++] = {{l, h - b, sw, b}, {x + l, bottom - b, cw, b}};
    if (l && b)
        parts[count++] = {{0, h - b, l, b}, {x, bottom - b, l, b}};
    if (l)
        parts[count++] = {{0, t, l, sh}, {x, y + t, l, ch}};

    for (int i = 0; i < count; ++i) {
        const QRectF& s = parts[i].source;
        // drawPixmap takes the source in the picture's real pixels: at ratio 2, a margin of 10
        // reads 20 of them.
        painter->drawPixmap(parts[i].target, pixmap,
                            QRectF(s.x() * ratio, s.y() * ratio, s.width() * ratio, s.height() * ratio));
    }
}
