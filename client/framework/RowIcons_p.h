#pragma once

class QPainter;
class QRect;

// The status pictures the pickers' row painters draw.
enum RowIcon { RowUnchecked = 23, RowChecked = 24, RowRemove = 32, RowRemoveHover = 33 };

// The room a row keeps free at its right end for its status picture.
inline constexpr int kIconRoom = 34;

// The status picture id, scaled to 14 x 14, at the right end of the row
// (20 pixels in from its right edge, centred); nothing when it is null.
void drawRowIcon(QPainter* painter, const QRect& row, int id);
