#pragma once

#include "setup/dx/dxBitmap.h"
#include "setup/dx/dxMsg.h"
#include "setup/dx/dxWindowHost.h"

#include <cstdint>
#include <map>
#include <string>
#include <thread>

// The record the native window layer keeps for one window, and the window's
// side that its skinned controls talk to (dxWindowHost). Touched only by the
// thread that created the window.
class dxNativeWindow : public dxWindowHost {
public:
    dxNativeWindow(dxHwnd handle, std::thread::id thread) : handle(handle), thread(thread) {}

    void InvalidateRect(const dxRect* rect) override;
    void UpdateWindow() override;
    void SetCapture() override;
    void ReleaseCapture() override;
    void TrackMouse(int hoverMs) override;
    void ShowTooltip(const std::wstring& text) override;
    void HideTooltip() override;
    void SetCursor(dxCursor shape) override;

    int Width() const { return rect.Width(); }
    int Height() const { return rect.Height(); }

    const dxHwnd handle;
    const std::thread::id thread;
    std::string className;
    std::wstring title;
    dxWndProc proc = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    dxHwnd parent = 0; // the owner of a popup, the parent of a child
    dxRect rect;       // screen rectangle
    bool visible = false;
    bool minimised = false;
    bool enabled = true;
    bool destroying = false;
    bool dirty = false;
    std::map<std::string, void*> props;
    intptr_t bigIcon = 0;
    intptr_t smallIcon = 0;

    // Rounded window region: (0, 0, right, bottom) with the corner ellipse size.
    bool hasRegion = false;
    dxRect region;
    int regionCornerW = 0;
    int regionCornerH = 0;

    // What a layered window shows, from UpdateLayeredWindow.
    dxBitmap content;
    int contentUpdates = 0;

    // Tooltip window: made by CreateTooltip; shown while its tool is active.
    bool hasTooltip = false;
    int tooltipMaxWidth = 0;
    bool tooltipActive = false;
    std::wstring tooltipText;

    // Mouse tracking: the hover deadline (clock ms, -1 none), leave reports,
    // the last pointer position, capture, the drag the system runs.
    int64_t hoverDeadline = -1;
    int hoverMs = 0;
    bool trackLeave = false;
    int pointerX = 0;
    int pointerY = 0;
    bool buttonDown = false;
    bool captured = false;
    bool dragArmed = false;
    bool dragging = false;
    int dragStarts = 0;
    int pressScreenX = 0;
    int pressScreenY = 0;
    dxRect pressRect;
    dxCursor cursor = dxCursor::Arrow;
};
