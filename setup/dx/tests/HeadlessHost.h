#pragma once

#include "setup/dx/dxBitmap.h"
#include "setup/dx/dxWindowHost.h"

#include <string>
#include <vector>

class dxTextRenderer;
class dxWindowBase;

// The native side of a window for tests: paints the window into a bitmap on
// every update and records what the controls asked of it.
class HeadlessHost : public dxWindowHost {
public:
    HeadlessHost(dxWindowBase& window, int width, int height, dxTextRenderer* text);

    // Lays the window out on the first call, then paints it whole into frame.
    void Render();

    void InvalidateRect(const dxRect* rect) override;
    void UpdateWindow() override;
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void TrackMouse(int hoverMs) override { trackedHoverMs = hoverMs; }
    void ShowTooltip(const std::wstring& text) override;
    void HideTooltip() override { tooltipShown = false; }
    void SetCursor(dxCursor shape) override { cursor = shape; }

    dxBitmap frame;
    std::vector<dxBitmap> updates;
    int invalidations = 0;
    int wholeInvalidations = 0;
    bool captured = false;
    int trackedHoverMs = 0;
    std::wstring tooltip;
    bool tooltipShown = false;
    dxCursor cursor = dxCursor::None;

private:
    dxWindowBase& m_window;
    dxTextRenderer* m_text;
    bool m_laidOut = false;
};
