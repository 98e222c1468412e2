/*
 * Turns press, drag and release points into a rectangle. A press fixes the part being dragged, the
 * anchor point and a copy of the region; each drag works from that copy and not from the previous
 * step, so clamping never adds up. Release applies the last point and ends the drag. The bounds
 * must be set first, and setting them drops the region.
 */
#include "client/framework/CaptureRegion.h"

#include <algorithm>
#include <cstdlib>

namespace {

const int kGrip = 4;

// The rectangle between two points, each side the distance between them.
QRect spanned(const QPoint& a, const QPoint& b)
{
    // x 10 and 15 give a width of 5, so two equal points give an empty rectangle.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

} // namespace

void CaptureRegion::setBounds(const QRect& bounds)
{
    m_bounds = bounds;
    clear();
}

void CaptureRegion::clear()
{
    m_rect = QRect();
    m_dragging = false;
    m_part = Outside;
}

int CaptureRegion::partAt(const QPoint& pos) const
{
    // With left 10 and width 20 the far edge is at 30, and the hit area runs from 6 to 34, four
    // pixels past either edge.
    if (m_rect.isEmpty() || !m_rect.adjusted(-kGrip, -kGrip, kGrip + 1, kGrip + 1).contains(pos))
        return Outside;
    // The region's far edges lie one pixel past Qt's inclusive right and bottom.
    const int edges = WndEdges::hitTest(m_rect.adjusted(0, 0, 1, 1), pos, kGrip + 1);
    return edges != WndEdges::None ? edges : int(Inside);
}

QPoint CaptureRegion::clamped(const QPoint& pos) const
{
    // The upper limit is one past the last pixel: in bounds 100 wide from 0, x may reach 100, so a
    // region can include pixel 99.
    return QPoint(std::clamp(pos.x(), m_bounds.left(), m_bounds.left() + m_bounds.width()),
                  std::clamp(pos.y(), m_bounds.top(), m_bounds.top() + m_bounds.height()));
}

void CaptureRegion::press(const QPoint& pos)
{
    m_part = partAt(pos);
    if (m_part == Outside)
        m_part = Drawing;
    m_anchor = clamped(pos);
    m_start = m_rect;
    m_dragging = true;
}

void CaptureRegion::drag(const QPoint& pos)
{
    if (!m_dragging)
        return;
    const QPoint at = clamped(pos);
    if (m_part == Drawing) {
        m_rect = spanned(m_anchor, at);
    } else if (m_part == Inside) {
        QRect moved = m_start.translated(at - m_anchor);
        // Keeps the size and limits the position: a region 30 wide in bounds 100 wide from 0 stops
        // at left 70.
        moved.moveLeft(
            std::clamp(moved.left(), m_bounds.left(), m_bounds.left() + m_bounds.width() - moved.width()));
        moved.moveTop(
            std::clamp(moved.top(), m_bounds.top(), m_bounds.top() + m_bounds.height() - moved.height()));
        m_rect = moved;
    } else {
        m_rect = resized(at - m_anchor);
    }
}

// The start region with the dragged sides moved by delta, as the rectangle
// between its two corners (so it turns over past the opposite side).
QRect CaptureRegion::resized(const QPoint& delta) const
{
    QPoint topLeft = m_start.topLeft();
    // Built from the size because QRect's own bottomRight() lies one pixel short of the far
    // corner.
    QPoint bottomRight = topLeft + QPoint(m_start.width(), m_start.height());
    if (m_part & WndEdges::Left)
        topLeft.rx() += delta.x();
    if (m_part & WndEdges::Right)
        bottomRight.rx() += delta.x();
    if (m_part & WndEdges::Top)
        topLeft.ry() += delta.y();
    if (m_part & WndEdges::Bottom)
        bottomRight.ry() += delta.y();
    // With sides at 10 and 30, moving the left one by 25 puts it at 35, and the result runs from
    // 30 to 35.
    return spanned(clamped(topLeft), clamped(bottomRight));
}

void CaptureRegion::release(const QPoint& pos)
{
    drag(pos);
    const bool drawn = m_part == Drawing;
    m_dragging = false;
    m_part = Outside;
    // Only a newly drawn region is dropped; one resized this thin stays.
    if (drawn && (m_rect.width() < 2 || m_rect.height() < 2))
        m_rect = QRect();
}
