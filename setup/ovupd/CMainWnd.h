#pragma once

#include "setup/dx/dxWindowImpl.h"
#include "setup/ovupd/UpgradeProgressView.h"

#include <functional>
#include <memory>

class ITrayIcon;
class UpgradeApp;
class dxTabControl;

// The updater's window: the layout "main_wnd" with its progress page and
// failure page, a tray icon, and the engine's events acted on.
class CMainWnd : public dxWindowImpl {
public:
    // onFinal runs once the native window is gone; it may delete the window.
    CMainWnd(UpgradeApp& app, std::function<void()> onFinal);
    ~CMainWnd() override;

    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override;
    void OnFinalMessage(dxHwnd hwnd) override;

    void OnCreate();
    void OnUpgradeEvent(int type, int value);
    void OnTrayNotify(uintptr_t wp, intptr_t lp);

    dxTabControl* Tabs() const { return m_tab; }
    const UpgradeProgressView& Progress() const { return m_progress; }
    ITrayIcon* Tray() const { return m_tray.get(); }

private:
    void OnMinimize(dxControl*);
    void OnClose(dxControl*);
    void OnRetry(dxControl*);
    // The user's cancel: stops the engine and waits for its workers.
    void Cancel();
    // The window's own close, at the end of a run or after a cancel.
    void Close();

    UpgradeApp& m_app;
    std::function<void()> m_onFinal;
    dxTabControl* m_tab = nullptr;
    UpgradeProgressView m_progress;
    std::unique_ptr<ITrayIcon> m_tray;
    bool m_inTray = false; // the icon was added: a hidden window comes back through it
    bool m_closing = false; // Close posted the WM_CLOSE
};
