#pragma once

#include <Qt>

class QPoint;
class QRect;
class QSize;

// Resizing a frameless window by its edges: which edges the cursor grabs and
// where a drag takes them. Edges are bits: top 1, bottom 2, left 4, right 8.
// Rectangles use Qt's inclusive right and bottom.
namespace WndEdges {

enum Edge { None = 0, Top = 1, Bottom = 2, Left = 4, Right = 8 };

// The edges within border pixels of the cursor; a corner grabs both of its edges.
int hitTest(const QRect& frame, const QPoint& cursor, int border);
// The resize cursor of those edges; the arrow for none.
Qt::CursorShape cursorFor(int edges);
// The frame after the grabbed edges follow the mouse. At the minimum size an
// edge may only move outwards, at the maximum size only inwards.
QRect resized(const QRect& frame, int edges, const QPoint& mouse, const QSize& minimum, const QSize& maximum);

} // namespace WndEdges
