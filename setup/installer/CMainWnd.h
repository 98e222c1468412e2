#pragma once

#include "setup/dx/dxWindowImpl.h"
#include "setup/installer/InstallWorker.h"

#include <memory>

class InstallerApp;
class InstallSession;
class PathBox;
class dxButton;
class dxControl;
class dxTabControl;

// The installer's wizard (layout "main_wnd"): the welcome page with the
// agreement, the custom install area and its path box, the progress page
// while the worker installs, and the finish page.
class CMainWnd : public dxWindowImpl {
public:
    static constexpr int kCustomAreaHeight = 50;
    // The path box's place, in the window's client coordinates.
    static constexpr int kPathBoxX = 40;
    static constexpr int kPathBoxY = 453;

    explicit CMainWnd(InstallerApp& app);
    ~CMainWnd() override;

    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override;
    void OnFinalMessage(dxHwnd hwnd) override;

    dxTabControl* Tabs() const { return m_tab; }
    PathBox* Box() const { return m_pathBox.get(); }
    bool CustomAreaShown() const { return m_customShown; }
    InstallWorker& Worker() { return m_worker; }

private:
    void OnCreate();
    void OnPageChanged(dxControl*);
    void OnAgree(dxControl*);
    void OnTerms(dxControl*);
    void OnCustom(dxControl*);
    void OnBrowse(dxControl*);
    void OnInstall(dxControl*);
    void OnFinish(dxControl*);
    void OnMinimize(dxControl*);
    void OnCloseButton(dxControl*);
    // True when the window stays open.
    bool OnClose();
    void OnInstallEnded(bool installed);
    void ShowCustomArea(bool show);
    void CreatePathBox();
    void PlacePathBox();

    InstallerApp& m_app;
    InstallSession* m_session = nullptr;
    dxTabControl* m_tab = nullptr;
    dxControl* m_close = nullptr;
    dxButton* m_agree = nullptr;
    dxButton* m_autostart = nullptr;
    std::unique_ptr<PathBox> m_pathBox;
    bool m_customShown = false;
    // Closing was confirmed while the worker ran: close once it ends.
    bool m_closeWhenInstalled = false;
    InstallWorker m_worker;
};
