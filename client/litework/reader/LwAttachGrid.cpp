/*
 * Pure arithmetic for the strip's cells and height, with no state of its own.
 */
#include "client/litework/reader/LwAttachGrid.h"

#include <QRect>

#include <algorithm>

namespace {

// Rounds up: 5 items in 2 columns give (5 + 1) / 2 = 3 rows. columns must not be 0.
int fileRows(int fileItems, int columns)
{
    return (fileItems + columns - 1) / columns;
}

} // namespace

int lwAttachColumns(int stripWidth, int itemWidth)
{
    // 415 wide with 200-wide items: 410 / 205 = 2.
    return std::max(1, (stripWidth - 5) / (itemWidth + 5));
}

QRect lwPictureCell(int k)
{
    return QRect(5 + 79 * k, 5, 74, 74);
}

QRect lwFileCell(int j, int columns, int itemWidth, bool belowPictures)
{
    const int y0 = belowPictures ? 84 : 5;
    return QRect(5 + (itemWidth + 5) * (j % columns), y0 + 45 * (j / columns), itemWidth, 40);
}

int lwAttachStripHeight(int mode, int pictureCount, int fileCount, int fileItems, int columns)
{
    if (mode == 0)
        return fileItems > columns ? 10 + 45 * fileRows(fileItems, columns) : 50;
    const int pictures = pictureCount > 0 ? 84 : 0;
    if (fileCount <= 0 || fileItems <= 0)
        return pictures;
    // Pictures and 3 files in 2 columns: 84 + 90 + 5 = 179.
    return (pictureCount > 0 ? 84 : 5) + 45 * fileRows(fileItems, columns) + 5;
}
