/*
 * Mirrors native windows as Qt widgets. Each top-level window gets a surface, found by its handle,
 * and notifications about moves, content, tooltips and cursors are applied to it; child windows
 * have none, so notifications about them are ignored. Pump runs Qt's event loop for the native
 * layer's message wait, and the waker set in the constructor lets the message queue interrupt that
 * wait.
 */
#include "setup/dx/qt/dxQtDisplay.h"

#include "setup/dx/dxMessageQueue.h"
#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/dxUser.h"
#include "setup/dx/qt/dxQtSurface.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

dxQtDisplay::dxQtDisplay()
{
    // Fetched here and not inside the lambda, because instance() returns the dispatcher of the
    // calling thread: a waker called from another thread would miss this one.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    dxMessageQueue::Current()->SetWaker([dispatcher] {
        if (dispatcher)
            dispatcher->wakeUp();
    });
}

dxQtDisplay::~dxQtDisplay()
{
    dxMessageQueue::Current()->SetWaker(nullptr);
}

void dxQtDisplay::WindowCreated(dxHwnd hwnd)
{
    const dxNativeWindow* w = dxUser::Window(hwnd);
    if (!w || (w->style & WS_CHILD))
        return;
    auto surface = std::make_unique<dxQtSurface>(hwnd);
    surface->Sync();
    m_surfaces[hwnd] = std::move(surface);
}

void dxQtDisplay::WindowDestroyed(dxHwnd hwnd)
{
    m_surfaces.erase(hwnd);
}

void dxQtDisplay::WindowShown(dxHwnd hwnd, bool visible, bool minimised)
{
    dxQtSurface* surface = Surface(hwnd);
    if (!surface)
        return;
    if (!visible)
        surface->hide();
    else if (minimised)
        surface->showMinimized();
    else
        surface->showNormal();
}

void dxQtDisplay::WindowMoved(dxHwnd hwnd, const dxRect&)
{
    if (dxQtSurface* surface = Surface(hwnd))
        surface->Sync();
}

void dxQtDisplay::ContentUpdated(dxHwnd hwnd)
{
    if (dxQtSurface* surface = Surface(hwnd))
        surface->SyncContent();
}

void dxQtDisplay::TooltipChanged(dxHwnd hwnd)
{
    const dxNativeWindow* w = dxUser::Window(hwnd);
    dxQtSurface* surface = Surface(hwnd);
    if (!w || !surface)
        return;
    // Qt tooltips accept rich text; escaping keeps markup in the text from being interpreted.
    if (w->tooltipActive)
        QToolTip::showText(QCursor::pos(), QString::fromStdWString(w->tooltipText).toHtmlEscaped(), surface);
    else
        QToolTip::hideText();
}

void dxQtDisplay::CursorChanged(dxHwnd hwnd)
{
    const dxNativeWindow* w = dxUser::Window(hwnd);
    if (dxQtSurface* surface = Surface(hwnd); w && surface)
        surface->setCursor(w->cursor == dxCursor::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void dxQtDisplay::Pump(int waitMs)
{
    if (waitMs <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // WaitForMoreEvents blocks until some event arrives; the timer supplies one after about
    // waitMs, so the wait is bounded.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(waitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void dxQtDisplay::Wake()
{
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

dxQtSurface* dxQtDisplay::Surface(dxHwnd hwnd) const
{
    const auto it = m_surfaces.find(hwnd);
    return it == m_surfaces.end() ? nullptr : it->second.get();
}

void dxQtDisplay::UsePrimaryScreenWorkArea()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect's right and bottom name the last pixel inside, while dxRect's edges lie one past
        // it: a screen 1920 wide from 0 gives 1919 and needs 1920.
        dxUser::SetWorkArea(dxRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    }
}
