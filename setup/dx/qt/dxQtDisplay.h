#pragma once

#include "setup/dx/dxDisplay.h"

#include <map>
#include <memory>

class dxQtSurface;

// Shows the toolkit's windows with Qt: one frameless translucent window per
// native window, mouse input handed back to the native window layer, and the
// layer's message wait spent in Qt's event loop. Made on the GUI thread after
// the QApplication.
class dxQtDisplay : public dxDisplay {
public:
    dxQtDisplay();
    ~dxQtDisplay() override;

    void WindowCreated(dxHwnd hwnd) override;
    void WindowDestroyed(dxHwnd hwnd) override;
    void WindowShown(dxHwnd hwnd, bool visible, bool minimised) override;
    void WindowMoved(dxHwnd hwnd, const dxRect& rect) override;
    void ContentUpdated(dxHwnd hwnd) override;
    void TooltipChanged(dxHwnd hwnd) override;
    void CursorChanged(dxHwnd hwnd) override;
    void Pump(int waitMs) override;
    void Wake() override;

    // The Qt window that shows a native window; null when none.
    dxQtSurface* Surface(dxHwnd hwnd) const;
    // Gives the native window layer the primary screen's work area.
    static void UsePrimaryScreenWorkArea();

private:
    std::map<dxHwnd, std::unique_ptr<dxQtSurface>> m_surfaces;
};
