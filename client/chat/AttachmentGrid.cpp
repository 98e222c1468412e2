/*
 * Pure arithmetic that places the cards of a strip and its selection band.
 */
#include "client/chat/AttachmentGrid.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdlib>

int attachmentsPerRow(int stripWidth)
{
    // 360 pixels give 350 / 170 = 2 cards; 100 give 0, raised to 1 because the card placement
    // divides by this.
    return std::max(1, (stripWidth - 10) / 170);
}

QRect attachmentCardRect(int index, int perRow)
{
    // Index 3 with 2 per row is column 1, row 1: x 180, y 64.
    return QRect(10 + 170 * (index % perRow), 5 + 59 * (index / perRow), 160, 54);
}

int attachmentStripHeight(int count, int perRow)
{
    return count <= perRow ? 64 : 123;
}

QRect attachmentBand(const QPoint& from, const QPoint& to)
{
    if (from.x() == to.x() || from.y() == to.y())
        return QRect();
    return QRect(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(from.x() - to.x()),
                 std::abs(from.y() - to.y()));
}
