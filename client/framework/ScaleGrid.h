#pragma once

#include <cstdint>

class QPainter;
class QPixmap;
class QRect;

// The nine-grid margins of a picture: corners keep their size, edges stretch
// along their length, the centre both ways.
struct ScaleGrid {
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
};

// Draws the pixmap into the rectangle as a nine-grid: always the stretched
// centre, then each corner and edge whose margins are not 0. The rectangle's
// right and bottom are Qt's (last pixel), so the picture ends one pixel short
// of them. Frames and bubbles paint with it.
void drawScaleGrid(QPainter* painter, const QPixmap& pixmap, const QRect& rect, const ScaleGrid& grid);
