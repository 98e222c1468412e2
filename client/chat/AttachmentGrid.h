#pragma once

#include <QColor>

class QPoint;
class QRect;

// The grid of both attachment strips (upload and received): 160 x 54 cards in
// 170-pixel columns from x 10 and 59-pixel rows from y 5.

// Cards in a row of a strip that wide; at least one.
int attachmentsPerRow(int stripWidth);
// The rectangle of the card at that index.
QRect attachmentCardRect(int index, int perRow);
// 64 pixels while the cards fit in one row, else 123 (two rows).
int attachmentStripHeight(int count, int perRow);
// The selection band dragged from one point to the other; null when they
// share an x or a y.
QRect attachmentBand(const QPoint& from, const QPoint& to);

// The cards' name, size and failure texts.
inline const QColor kAttachmentNameColour(0x33, 0x33, 0x33);
inline const QColor kAttachmentSizeColour(0x8c, 0x96, 0xa0);
inline const QColor kAttachmentFailedColour(0xe5, 0x48, 0x4d);
