#pragma once

#include "setup/dx/dxMsg.h"

#include <string>

struct dxBitmap;

// What shows native windows on a screen. Without one, windows are headless:
// their layered content is kept in the window record and nothing is shown.
class dxDisplay {
public:
    virtual ~dxDisplay() = default;
    virtual void WindowCreated(dxHwnd hwnd) = 0;
    virtual void WindowDestroyed(dxHwnd hwnd) = 0;
    virtual void WindowShown(dxHwnd hwnd, bool visible, bool minimised) = 0;
    virtual void WindowMoved(dxHwnd hwnd, const dxRect& rect) = 0;
    // The window's per-pixel-alpha content changed (see dxNativeWindow::Content).
    virtual void ContentUpdated(dxHwnd hwnd) = 0;
    virtual void TooltipChanged(dxHwnd hwnd) = 0;
    virtual void CursorChanged(dxHwnd hwnd) = 0;
    // Processes the display's own events for at most waitMs (0: without waiting).
    virtual void Pump(int waitMs) = 0;
    // Ends a Pump wait early; called from any thread.
    virtual void Wake() = 0;
};
