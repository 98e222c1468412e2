#pragma once

#include "setup/ovupd/ITrayIcon.h"

// A tray icon without a tray: keeps what was asked and clicks as the tray would.
class TrayRecorder : public ITrayIcon {
public:
    bool Add(dxHwnd window, const std::wstring& tip, uint32_t callbackMessage, const dxBitmap* icon) override;
    // A left click on the icon.
    void Click() const;

    int adds = 0;
    dxHwnd window = 0;
    std::wstring tip;
    uint32_t message = 0;
    bool hasIcon = false;
};
