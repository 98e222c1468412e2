#pragma once

#include "setup/dx/dxMsg.h"

#include <string>

struct dxBitmap;

// The updater's icon in the system tray. A left click on it posts the
// callback message to the window with lparam WM_LBUTTONUP.
class ITrayIcon {
public:
    static constexpr intptr_t kLeftButtonUp = 0x0202;

    virtual ~ITrayIcon() = default;
    // Adds the icon; the tip is cut to 127 characters.
    virtual bool Add(dxHwnd window, const std::wstring& tip, uint32_t callbackMessage,
                     const dxBitmap* icon) = 0;
};
