/*
 * Lets the user cut a square out of a picture. setPath only loads the picture; reset or a rotation
 * then calls fit, which scales, turns and centres it and places a fresh selection. Mouse drags
 * change the selection in widget coordinates, and m_source holds the same square relative to the
 * shown picture. The cut is taken from the scaled picture and emitted after each fit and at the
 * end of each drag, not during it.
 */
#include "client/dialogs/SelectViewWnd.h"

#include "client/framework/PictureFile.h"
#include "client/framework/WidgetHelpers.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdlib>

namespace {

const QColor kFrameColour(0, 174, 255);
// Smallest side of the selection: by a corner, by an edge.
const int kMinCorner = 12;

int min3(int a, int b, int c)
{
    return std::min(a, std::min(b, c));
}

} // namespace

SelectViewWnd::SelectViewWnd(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change over the handles.
    setMouseTracking(true);
}

void SelectViewWnd::setPath(const QString& path)
{
    if (path.isEmpty())
        return;
    m_path = path;
    m_loaded = QPixmap::fromImage(readPictureFile(path, QSize(), kPicturePixelCap));
}

void SelectViewWnd::reset()
{
    m_angle = 0;
    fit(m_angle);
}

void SelectViewWnd::rotateLeft()
{
    // The angle stays a multiple of 90 between -270 and 270; a step past either end is a full turn
    // and becomes 0.
    m_angle = m_angle == -270 ? 0 : m_angle - 90;
    fit(m_angle);
}

void SelectViewWnd::rotateRight()
{
    m_angle = m_angle == 270 ? 0 : m_angle + 90;
    fit(m_angle);
}

void SelectViewWnd::fit(int angle)
{
    // Starts from the loaded picture each time, so repeated turns do not add up scaling losses.
    m_display = m_loaded;
    if (!m_display.isNull()) {
        int viewW = width();
        int viewH = height();
        // Scaling comes before turning, so a quarter turn needs the view's sides swapped. A
        // 600x300 picture at 90 degrees in a 400x300 view is measured against 300x400: the factor
        // is 0.5, giving 300x150, which turns into 150x300 and fits.
        if (angle % 180 != 0)
            std::swap(viewW, viewH);
        const double factor = std::min(double(viewW) / m_display.width(), double(viewH) / m_display.height());
        // Pictures smaller than the view keep their size.
        if (factor < 1) {
            // A hair added so that a side meant to fill the view exactly is
            // not lost to rounding.
            const int w = int(m_display.width() * factor + 1e-9);
            const int h = int(m_display.height() * factor + 1e-9);
            m_display = m_display.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        m_display = m_display.transformed(QTransform().rotate(angle), Qt::FastTransformation);
    }
    m_imageRect = QRect(width() / 2 - m_display.width() / 2, height() / 2 - m_display.height() / 2,
                        m_display.width(), m_display.height());
    // The square takes 80 percent of the shorter side. For 150x300 shown at (125, 0) the side is
    // 120, the centre (199, 149) and the selection starts at (139, 89), which makes m_source start
    // at (14, 89).
    const double side = std::min(0.8 * m_imageRect.width(), 0.8 * m_imageRect.height());
    const QPoint centre = m_imageRect.center();
    m_selection = QRect(int(centre.x() - side / 2), int(centre.y() - side / 2), int(side), int(side));
    m_source = m_selection.translated(-m_imageRect.topLeft());
    update();
    cutResult();
}

void SelectViewWnd::cutResult()
{
    // Without a picture a null pixmap is emitted, so listeners must expect one.
    m_result = m_display.isNull() ? QPixmap() : m_display.copy(m_source);
    emit shotPixmapUpdate(m_result);
}

// Handles run clockwise from 1 at the top left to 8 at the left edge. Corners are odd and edges
// even, which resizeSelection relies on, and the cursor table follows the same order.
QRect SelectViewWnd::handleRect(int handle) const
{
    const QRect& s = m_selection;
    const int midX = (s.left() + s.right()) / 2;
    const int midY = (s.top() + s.bottom()) / 2;
    QPoint p;
    switch (handle) {
    case 1:
        p = s.topLeft();
        break;
    case 2:
        p = QPoint(midX, s.top());
        break;
    case 3:
        p = s.topRight();
        break;
    case 4:
        p = QPoint(s.right(), midY);
        break;
    case 5:
        p = s.bottomRight();
        break;
    case 6:
        p = QPoint(midX, s.bottom());
        break;
    case 7:
        p = s.bottomLeft();
        break;
    default:
        p = QPoint(s.left(), midY);
        break;
    }
    return QRect(p.x() - 2, p.y() - 3, 4, 5);
}

// Returns 0 when no handle is hit; where handles overlap, the lowest number wins.
int SelectViewWnd::handleAt(const QPoint& point) const
{
    for (int handle = 1; handle <= 8; ++handle) {
        if (handleRect(handle).contains(point))
            return handle;
    }
    return 0;
}

void SelectViewWnd::updateCursor(const QPoint& point)
{
    static const Qt::CursorShape kHandleCursors[9] = {
        Qt::ArrowCursor,     Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
        Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // Stays for the states not handled below, Moving among them.
    Qt::CursorShape shape = Qt::SizeAllCursor;
    if (m_drag == Resizing) {
        shape = kHandleCursors[m_handle];
    } else if (m_drag == Moved || m_drag == Resized) {
        const int handle = handleAt(point);
        if (handle)
            shape = kHandleCursors[handle];
        else
            shape = m_selection.contains(point) ? Qt::OpenHandCursor : Qt::ArrowCursor;
    }
    setCursor(shape);
}

void SelectViewWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->pos();
    const int handle = handleAt(point);
    // Handles reach into the selection, so a hit on one takes precedence over moving. A press
    // outside both starts no drag.
    if (m_selection.contains(point) && !handle) {
        m_drag = Moving;
        m_press = point;
    } else if (handle) {
        m_drag = Resizing;
        m_handle = handle;
        m_press = point;
    }
}

void SelectViewWnd::dragStep(const QPoint& point)
{
    m_current = point;
    if (m_drag == Moving)
        moveSelection();
    else
        resizeSelection();
    // Must follow every change of the selection, since painting and cutting both read m_source.
    m_source = m_selection.translated(-m_imageRect.topLeft());
}

void SelectViewWnd::mouseMoveEvent(QMouseEvent* event)
{
    updateCursor(event->pos());
    if (m_drag == Moving || m_drag == Resizing) {
        dragStep(event->pos());
        // The next step starts from the clamped point, not the real pointer. After running past
        // the border, the selection waits until the pointer is back at the spot where it was
        // grabbed.
        m_press = m_current;
    }
    update();
}

void SelectViewWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_drag == Moving || m_drag == Resizing) {
        // Has to run before the state changes, because dragStep tells moving from resizing by
        // m_drag.
        dragStep(event->pos());
        m_drag = m_drag == Moving ? Moved : Resized;
        m_press = m_current = QPoint();
        cutResult();
    }
    update();
}

void SelectViewWnd::moveSelection()
{
    const QRect& s = m_selection;
    const QRect& i = m_imageRect;
    const QPoint d = m_current - m_press;
    // Pulls the pointer back so that the selection stops at the border. With the image at 125, the
    // selection at 139 and the press at 150, a pointer at 130 would give 119; it is set to 136, so
    // the shift is -14 and the left side lands on 125.
    if (s.left() + d.x() < i.left())
        m_current.setX(i.left() + m_press.x() - s.left());
    if (s.top() + d.y() < i.top())
        m_current.setY(i.top() + m_press.y() - s.top());
    if (s.right() + d.x() > i.right())
        m_current.setX(i.right() + m_press.x() - s.right());
    if (s.bottom() + d.y() > i.bottom())
        m_current.setY(i.bottom() + m_press.y() - s.bottom());
    m_selection.translate(m_current - m_press);
}

void SelectViewWnd::resizeSelection()
{
    if (m_handle % 2 == 1)
        resizeByCorner();
    else
        resizeByEdge();
}

void SelectViewWnd::resizeByCorner()
{
    const QRect s = m_selection;
    const QRect& i = m_imageRect;
    QPoint& c = m_current;
    // The anchor is the corner opposite the handle; left/top say where the
    // handle lies from it.
    const bool left = m_handle == 1 || m_handle == 7;
    const bool top = m_handle == 1 || m_handle == 3;
    const QPoint a(left ? s.right() : s.left(), top ? s.bottom() : s.top());
    // Keeps the pointer inside the image and at least kMinCorner from the anchor, so dragging
    // across the anchor does not flip the square.
    if (left)
        c.setX(std::min(std::max(c.x(), i.left()), a.x() - kMinCorner));
    else
        c.setX(std::max(std::min(c.x(), i.right()), a.x() + kMinCorner));
    if (top)
        c.setY(std::min(std::max(c.y(), i.top()), a.y() - kMinCorner));
    else
        c.setY(std::max(std::min(c.y(), i.bottom()), a.y() + kMinCorner));
    // The shorter distance decides, which keeps the shape square. QRect's right and bottom are the
    // last pixel inside, hence the + 1 below: with the anchor at (258, 208) and the pointer at
    // (159, 99), side is 99 and the square starts at (160, 110), still ending on the anchor.
    const int side = std::min(std::abs(a.x() - c.x()), std::abs(a.y() - c.y()));
    m_selection = QRect(left ? a.x() + 1 - side : a.x(), top ? a.y() + 1 - side : a.y(), side, side);
}

// The opposite edge stays put and the square widens around its centre. Growth is limited by the
// smaller room on either side; shrinking follows the pointer.
void SelectViewWnd::resizeByEdge()
{
    const QRect s = m_selection;
    const QRect& i = m_imageRect;
    QPoint& c = m_current;
    const QPoint centre = s.center();
    int side = 0;
    switch (m_handle) {
    case 2: { // top: grows upwards from the bottom edge
        c.setY(c.y() < i.top() ? i.top() : std::min(c.y(), s.bottom() - kMinCorner));
        const int v = c.y() - s.top();
        // For a 120 square with 14 pixels free on the left and 16 on the right, pulling the top up
        // by 30 adds min3(14, 16, 30) = 14, so side is 134. Pushing it down by 10 gives 110.
        side = v < 0 ? s.height() + min3(s.left() - i.left(), i.right() - s.right(), -v) : s.height() - v;
        m_selection = QRect(centre.x() - (side - 1) / 2, s.bottom() + 1 - side, side, side);
        break;
    }
    case 6: { // bottom
        c.setY(c.y() > i.bottom() ? i.bottom() : std::max(c.y(), s.top() + kMinCorner));
        const int v = c.y() - s.bottom();
        side = v >= 1 ? s.height() + min3(s.left() - i.left(), i.right() - s.right(), v)
                      : s.height() - std::abs(v);
        m_selection = QRect(centre.x() - (side - 1) / 2, s.top(), side, side);
        break;
    }
    case 4: { // right
        c.setX(c.x() > i.right() ? i.right() : std::max(c.x(), s.left() + kMinCorner));
        const int v = c.x() - s.right();
        side = v >= 1 ? s.width() + min3(s.top() - i.top(), i.bottom() - s.bottom(), v)
                      : s.width() - std::abs(v);
        m_selection = QRect(s.left(), centre.y() - (side - 1) / 2, side, side);
        break;
    }
    default: { // 8, left
        c.setX(c.x() < i.left() ? i.left() : std::min(c.x(), s.right() - kMinCorner));
        const int v = c.x() - s.left();
        side = v < 0 ? s.width() + min3(s.top() - i.top(), i.bottom() - s.bottom(), -v) : s.width() - v;
        m_selection = QRect(s.right() + 1 - side, centre.y() - (side - 1) / 2, side, side);
        break;
    }
    }
}

void SelectViewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_display.isNull())
        painter.drawPixmap(m_imageRect.topLeft(), m_display);
    // Dims the whole widget, picture included; the selected part is drawn again on top at full
    // brightness.
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    if (m_display.isNull())
        return;
    painter.setPen(QPen(kFrameColour, 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawRect(m_selection);
    painter.drawPixmap(m_selection.topLeft(), m_display.copy(m_source));
    // Drawn last, so that the selected part does not cover the handles.
    for (int handle = 1; handle <= 8; ++handle)
        painter.fillRect(handleRect(handle), kFrameColour);
}
