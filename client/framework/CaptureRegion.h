#pragma once

#include "client/framework/WndEdges.h"

#include <QPoint>
#include <QRect>

// The region picker of the screen capture, without a widget: a drag over free
// space draws a new region, a drag inside moves it, a drag on an edge or a
// corner resizes it (past the opposite side it turns over). The region stays
// within the bounds.
class CaptureRegion {
public:
    // Parts of the region: outside it, inside it, or the edges (WndEdges
    // bits, a corner both of its edges) that a drag there takes along.
    enum Part { Outside = WndEdges::None, Inside = 16 };

    void setBounds(const QRect& bounds);
    void clear();
    const QRect& rect() const { return m_rect; }
    bool isEmpty() const { return m_rect.isEmpty(); }
    // The part of the region under the point; edges and corners take a few
    // pixels either side.
    int partAt(const QPoint& pos) const;

    void press(const QPoint& pos);
    void drag(const QPoint& pos);
    // A new region smaller than 2 x 2 (a click) is dropped.
    void release(const QPoint& pos);
    bool dragging() const { return m_dragging; }

private:
    enum Drag { Drawing = Inside + 1 };
    QPoint clamped(const QPoint& pos) const;
    QRect resized(const QPoint& delta) const;

    QRect m_bounds;
    QRect m_rect;
    QRect m_start;
    QPoint m_anchor;
    int m_part = Outside;
    bool m_dragging = false;
};
