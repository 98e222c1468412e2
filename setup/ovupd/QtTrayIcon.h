#pragma once

#include "setup/ovupd/ITrayIcon.h"

#include <memory>

class QSystemTrayIcon;

// The tray icon through Qt, where a tray host runs.
class QtTrayIcon : public ITrayIcon {
public:
    QtTrayIcon();
    ~QtTrayIcon() override;
    bool Add(dxHwnd window, const std::wstring& tip, uint32_t callbackMessage, const dxBitmap* icon) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
