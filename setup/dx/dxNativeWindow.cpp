/*
 * Implements the requests that controls make of their window by updating its record. Tooltip and
 * cursor changes are also passed to the display, if there is one; repaint, capture and hover
 * requests only set fields here.
 */
#include "setup/dx/dxNativeWindow.h"

#include "setup/dx/dxDisplay.h"
#include "setup/dx/dxUser.h"

void dxNativeWindow::InvalidateRect(const dxRect*)
{
    dirty = true;
}

void dxNativeWindow::UpdateWindow()
{
    dxUser::UpdateWindow(handle);
}

void dxNativeWindow::SetCapture()
{
    captured = true;
}

void dxNativeWindow::ReleaseCapture()
{
    captured = false;
}

void dxNativeWindow::TrackMouse(int ms)
{
    hoverMs = ms;
    // An absolute time: at clock 1000 with ms 400 the deadline is 1400. Another call restarts it.
    hoverDeadline = dxUser::Now() + ms;
    trackLeave = true;
}

void dxNativeWindow::ShowTooltip(const std::wstring& text)
{
    if (!hasTooltip)
        return;
    tooltipText = text;
    tooltipActive = true;
    if (dxDisplay* display = dxUser::Display())
        display->TooltipChanged(handle);
}

void dxNativeWindow::HideTooltip()
{
    if (!tooltipActive)
        return;
    tooltipActive = false;
    if (dxDisplay* display = dxUser::Display())
        display->TooltipChanged(handle);
}

void dxNativeWindow::SetCursor(dxCursor shape)
{
    // Setting the same shape again does not disturb the display.
    if (cursor == shape)
        return;
    cursor = shape;
    if (dxDisplay* display = dxUser::Display())
        display->CursorChanged(handle);
}
