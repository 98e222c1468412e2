#pragma once

#include "setup/dx/dxTypes.h"

#include <string>

// The native side of a skinned window, as its controls need it: the window
// that shows the back buffer implements it.
class dxWindowHost {
public:
    virtual ~dxWindowHost() = default;
    // Marks a rectangle, or the whole window when rect is null, for repainting.
    virtual void InvalidateRect(const dxRect* rect) = 0;
    // Repaints what is marked, now.
    virtual void UpdateWindow() = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    // Asks for hover (after hoverMs at rest) and leave reports for the pointer.
    virtual void TrackMouse(int hoverMs) = 0;
    virtual void ShowTooltip(const std::wstring& text) = 0;
    virtual void HideTooltip() = 0;
    virtual void SetCursor(dxCursor cursor) = 0;
};
