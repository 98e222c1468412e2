#include "client/chat/AttachmentGrid.h"

#include <QRect>

#include <algorithm>

int attachmentsPerRow(int stripWidth)
{
    return std::max(1, (stripWidth - 10) / 170);
}

QRect attachmentCardRect(int index, int perRow)
{
    return QRect(10 + 170 * (index % perRow), 5 + 59 * (index / perRow), 160, 54);
}

int attachmentStripHeight(int count, int perRow)
{
    return count <= perRow ? 64 : 123;
}
