// Mouse input of the native window layer: what a display (or a test) reports
// becomes posted mouse messages; hover and leave follow TrackMouse; a press
// that the window turns into a system move drags the window.
#include "setup/dx/dxUser.h"

#include "setup/dx/dxNativeWindow.h"

#include <cstdlib>

namespace {

constexpr int kDragThreshold = 3;

dxNativeWindow* enabledWindow(dxHwnd hwnd)
{
    dxNativeWindow* w = dxUser::Window(hwnd);
    return w && w->enabled ? w : nullptr;
}

// Moves the window with the pointer once the drag passed the threshold.
bool followDrag(dxNativeWindow& w, int x, int y)
{
    if (!w.buttonDown || !w.dragArmed)
        return false;
    const int dx = w.rect.left + x - w.pressScreenX;
    const int dy = w.rect.top + y - w.pressScreenY;
    if (!w.dragging && std::abs(dx) + std::abs(dy) <= kDragThreshold)
        return false;
    w.dragging = true;
    const dxRect r = w.pressRect;
    dxUser::SetWindowPos(w.handle, dxRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    return true;
}

} // namespace

void dxUser::MouseMove(dxHwnd hwnd, int x, int y)
{
    dxNativeWindow* w = enabledWindow(hwnd);
    if (!w || followDrag(*w, x, y))
        return;
    w->pointerX = x;
    w->pointerY = y;
    if (w->hoverDeadline >= 0)
        w->hoverDeadline = Now() + w->hoverMs;
    SendMessage(hwnd, WM_SETCURSOR, hwnd, dxMakeLParam(HTCLIENT, WM_MOUSEMOVE));
    PostMessage(hwnd, WM_MOUSEMOVE, w->buttonDown ? 1 : 0, dxMakeLParam(x, y));
}

void dxUser::MouseDown(dxHwnd hwnd, int x, int y)
{
    dxNativeWindow* w = enabledWindow(hwnd);
    if (!w)
        return;
    w->buttonDown = true;
    w->dragArmed = false;
    w->dragging = false;
    w->pressScreenX = w->rect.left + x;
    w->pressScreenY = w->rect.top + y;
    w->pressRect = w->rect;
    w->pointerX = x;
    w->pointerY = y;
    PostMessage(hwnd, WM_LBUTTONDOWN, 1, dxMakeLParam(x, y));
}

void dxUser::MouseUp(dxHwnd hwnd, int x, int y)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w || !w->buttonDown)
        return;
    if (w->dragging) {
        // The release lands where the pointer went relative to where the
        // window was, so a dragged press clicks nothing.
        x += w->rect.left - w->pressRect.left;
        y += w->rect.top - w->pressRect.top;
    }
    w->buttonDown = false;
    w->dragArmed = false;
    w->dragging = false;
    PostMessage(hwnd, WM_LBUTTONUP, 0, dxMakeLParam(x, y));
}

void dxUser::MouseDoubleClick(dxHwnd hwnd, int x, int y)
{
    if (enabledWindow(hwnd))
        PostMessage(hwnd, WM_LBUTTONDBLCLK, 1, dxMakeLParam(x, y));
}

void dxUser::MouseWheel(dxHwnd hwnd, int delta, int x, int y)
{
    if (enabledWindow(hwnd))
        PostMessage(hwnd, WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16,
                    dxMakeLParam(x, y));
}

void dxUser::MouseLeave(dxHwnd hwnd)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w || !w->trackLeave)
        return;
    w->trackLeave = false;
    w->hoverDeadline = -1;
    PostMessage(hwnd, WM_MOUSELEAVE);
}

void dxUser::Click(dxHwnd hwnd, int x, int y)
{
    MouseMove(hwnd, x, y);
    PumpPending();
    MouseDown(hwnd, x, y);
    MouseUp(hwnd, x, y);
    PumpPending();
}
