/*
 * Turns mouse positions into edge bits, cursor shapes and new frames, keeping no state between
 * calls. hitTest names the grabbed edges, cursorFor picks a shape for those bits, and resized
 * applies the same bits to a frame. The size limits are compared with the frame as passed in,
 * before any edge moves.
 */
#include "client/framework/WndEdges.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace WndEdges {

namespace {

// The new position of a near (top or left) edge.
int nearEdge(int edge, int mouse, bool atMinimum, bool atMaximum)
{
    // Outwards is towards smaller coordinates here: with the edge at 100, a mouse at 120 leaves it
    // at 100 and a mouse at 80 takes it to 80.
    if (atMinimum)
        return std::min(edge, mouse);
    if (atMaximum)
        return std::max(edge, mouse);
    return mouse;
}

// The new position of a far (bottom or right) edge.
int farEdge(int edge, int mouse, bool atMinimum, bool atMaximum)
{
    if (atMinimum)
        return std::max(edge, mouse);
    if (atMaximum)
        return std::min(edge, mouse);
    return mouse;
}

} // namespace

int hitTest(const QRect& frame, const QPoint& cursor, int border)
{
    // Distances are absolute and the comparison strict, so the band lies on both sides of the
    // edge: with a border of 6, an offset of 5 grabs and 6 does not.
    const bool left = std::abs(cursor.x() - frame.left()) < border;
    const bool right = std::abs(cursor.x() - frame.right()) < border;
    const bool top = std::abs(cursor.y() - frame.top()) < border;
    const bool bottom = std::abs(cursor.y() - frame.bottom()) < border;
    // Where bands overlap on a tiny frame, top wins over bottom and left over right, so opposite
    // edges are never combined.
    if (top)
        return Top | (left ? Left : right ? Right : None);
    if (bottom)
        return Bottom | (left ? Left : right ? Right : None);
    if (left)
        return Left;
    if (right)
        return Right;
    return None;
}

Qt::CursorShape cursorFor(int edges)
{
    switch (edges) {
    case Top | Left:
    case Bottom | Right:
        return Qt::SizeFDiagCursor;
    case Top | Right:
    case Bottom | Left:
        return Qt::SizeBDiagCursor;
    case Top:
    case Bottom:
        return Qt::SizeVerCursor;
    case Left:
    case Right:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QRect resized(const QRect& frame, int edges, const QPoint& mouse, const QSize& minimum, const QSize& maximum)
{
    int top = frame.top();
    int bottom = frame.bottom();
    int left = frame.left();
    int right = frame.right();
    // A frame already past a limit counts as being at it.
    const bool minHeight = frame.height() <= minimum.height();
    const bool maxHeight = frame.height() >= maximum.height();
    const bool minWidth = frame.width() <= minimum.width();
    const bool maxWidth = frame.width() >= maximum.width();
    if (edges & Top)
        top = nearEdge(top, mouse.y(), minHeight, maxHeight);
    else if (edges & Bottom)
        bottom = farEdge(bottom, mouse.y(), minHeight, maxHeight);
    if (edges & Left)
        left = nearEdge(left, mouse.x(), minWidth, maxWidth);
    else if (edges & Right)
        right = farEdge(right, mouse.x(), minWidth, maxWidth);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace WndEdges
