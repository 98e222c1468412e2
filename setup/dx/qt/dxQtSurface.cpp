/*
 * Shows one native window as a frameless Qt widget and feeds its mouse input back. Sync takes over
 * position and shape, SyncContent copies the finished image, and paintEvent only draws that copy.
 * The mouse handlers that carry a position convert it from global to client coordinates before
 * calling the native layer. Sync and SyncContent look the native window up by handle and do
 * nothing once it has gone.
 */
#include "setup/dx/qt/dxQtSurface.h"

#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/dxUser.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QX11Info>

dxQtSurface::dxQtSurface(dxHwnd hwnd) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window), m_hwnd(hwnd)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    if (const dxNativeWindow* w = dxUser::Window(hwnd))
        setWindowTitle(QString::fromStdWString(w->title));
}

void dxQtSurface::Sync()
{
    const dxNativeWindow* w = dxUser::Window(m_hwnd);
    if (!w)
        return;
    m_syncing = true;
    setGeometry(w->rect.left, w->rect.top, w->rect.Width(), w->rect.Height());
    if (w->hasRegion) {
        QPainterPath path;
        // The region stores full corner sizes while Qt wants radii: a corner width of 10 becomes
        // 5.
        path.addRoundedRect(QRectF(w->region.left, w->region.top, w->region.Width(), w->region.Height()),
                            w->regionCornerW / 2.0, w->regionCornerH / 2.0);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    m_syncing = false;
}

// The QImage built here first merely wraps the native pixels; copy() gives m_image its own, so a
// later change to the content cannot disturb a paint.
void dxQtSurface::SyncContent()
{
    const dxNativeWindow* w = dxUser::Window(m_hwnd);
    if (!w || w->content.IsNull())
        return;
    // The content's pixels are premultiplied 0xAARRGGBB, as Qt's format.
    m_image = QImage(reinterpret_cast<const uchar*>(w->content.pixels.data()), w->content.width,
                     w->content.height, w->content.width * 4, QImage::Format_ARGB32_Premultiplied)
                  .copy();
    // Without a compositing manager X11 shows no per-pixel alpha: the window
    // is cut to its opaque part, square and without the shadow.
    if (QX11Info::isPlatformX11() && !QX11Info::isCompositingManagerRunning() && !w->hasRegion)
        setMask(QBitmap::fromImage(m_image.createAlphaMask(Qt::ThresholdAlphaDither)));
    update();
}

void dxQtSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source mode replaces pixels instead of blending them, so transparent parts of the image
    // overwrite what was shown before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!m_image.isNull())
        painter.drawImage(0, 0, m_image);
}

QPoint dxQtSurface::ClientPos(const QPoint& global) const
{
    // For a window at 100, 50 a pointer at 130, 70 becomes 30, 20.
    const dxRect r = dxUser::GetWindowRect(m_hwnd);
    return QPoint(global.x() - r.left, global.y() - r.top);
}

void dxQtSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = ClientPos(event->globalPos());
    dxUser::MouseMove(m_hwnd, p.x(), p.y());
}

void dxQtSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = ClientPos(event->globalPos());
    dxUser::MouseDown(m_hwnd, p.x(), p.y());
}

void dxQtSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = ClientPos(event->globalPos());
    dxUser::MouseUp(m_hwnd, p.x(), p.y());
}

void dxQtSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = ClientPos(event->globalPos());
    dxUser::MouseDoubleClick(m_hwnd, p.x(), p.y());
}

void dxQtSurface::wheelEvent(QWheelEvent* event)
{
    const QPoint p = ClientPos(event->globalPosition().toPoint());
    // A usual wheel notch is 120 both in Qt's angle delta and in native wheel messages, so the
    // value passes unscaled.
    dxUser::MouseWheel(m_hwnd, event->angleDelta().y(), p.x(), p.y());
}

void dxQtSurface::leaveEvent(QEvent*)
{
    dxUser::MouseLeave(m_hwnd);
}

void dxQtSurface::closeEvent(QCloseEvent* event)
{
    // The window manager's close goes through the window's own messages.
    event->ignore();
    // Posted, so that Qt's close handler can return before the native window, and this widget with
    // it, is destroyed.
    dxUser::PostMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}
