/*
 * Turns clicks, tray notifications and engine events into calls on the engine, the progress view
 * and the window itself. Events arrive as posted messages and chain the stages: a nonzero update
 * type starts the download, a finished download starts the install, and the end of the install
 * closes the window. An error instead selects the second tab page, from which a retry asks for the
 * update type again. A cancel first stops the engine and only then posts the close.
 */
#include "setup/ovupd/CMainWnd.h"

#include "setup/dx/Image.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxUser.h"
#include "setup/ovupd/ITrayIcon.h"
#include "setup/ovupd/IUpgradeEngine.h"
#include "setup/ovupd/UpgradeApp.h"

namespace {

// The program icon.
const dxBitmap* programIcon()
{
    const Image* image = dxSkin::Instance().LoadImage("Default/icon.png");
    return image && !image->IsNull() ? &image->Bitmap() : nullptr;
}

void onClick(dxControl* control, CMainWnd* wnd, void (CMainWnd::*fn)(dxControl*))
{
    // The cast gives null for a control that is missing or of another type, so a layout without
    // the button simply gets no handler.
    if (auto* button = dynamic_cast<dxButton*>(control))
        button->RegisterHandler(dxNotifyClick, wnd, fn);
}

} // namespace

CMainWnd::CMainWnd(UpgradeApp& app, std::function<void()> onFinal) : m_app(app), m_onFinal(std::move(onFinal))
{}

CMainWnd::~CMainWnd() = default;

bool CMainWnd::HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        break;
    case WM_DESTROY:
        dxUser::PostQuitMessage(0);
        break;
    case WM_CLOSE:
        // A close that is not the window's own (the window manager's) is the
        // user's cancel: the workers end, and whatever they changed is rolled
        // back, before the window goes and the client starts again.
        if (!m_closing)
            Cancel();
        break;
    case UpgradeApp::kUpgradeEvent:
        // UpgradeApp posts the event type in wp and its value in lp.
        OnUpgradeEvent(static_cast<int>(wp), static_cast<int>(lp));
        result = 0;
        return true;
    case UpgradeApp::kTrayNotify:
        OnTrayNotify(wp, lp);
        result = 0;
        return true;
    default:
        break;
    }
    return dxWindowImpl::HandleMessage(msg, wp, lp, result);
}

void CMainWnd::OnFinalMessage(dxHwnd)
{
    // UpgradeApp's callback resets the pointer that owns this window, so no member may be used
    // after the call.
    if (m_onFinal)
        m_onFinal();
}

void CMainWnd::OnCreate()
{
    const dxBitmap* icon = programIcon();
    // m_inTray follows the result of Add, not the existence of the object: a tray object whose Add
    // failed must not let OnMinimize hide the window.
    if (!m_tray && (m_tray = m_app.MakeTray()))
        m_inTray = m_tray->Add(m_hWnd, L"Orvan升级", UpgradeApp::kTrayNotify, icon);
    dxUser::SendMessage(m_hWnd, WM_SETICON, 1, reinterpret_cast<intptr_t>(icon));
    dxUser::SendMessage(m_hWnd, WM_SETICON, 0, reinterpret_cast<intptr_t>(icon));
    LoadSkinLayout("main_wnd");
    onClick(FindControl(1001), this, &CMainWnd::OnMinimize);
    m_tab = dynamic_cast<dxTabControl*>(FindControl(1010));
    onClick(FindControl(1013), this, &CMainWnd::OnClose);
    onClick(FindControl(1015), this, &CMainWnd::OnClose);
    onClick(FindControl(1014), this, &CMainWnd::OnRetry);
    m_progress.Wire(dynamic_cast<dxLabel*>(FindControl(1102)),
                    dynamic_cast<dxProgressCtrl*>(FindControl(2001)));
}

void CMainWnd::OnMinimize(dxControl*)
{
    dxUser::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Without a tray (desktops that have none) the window stays minimised
    // where the desktop shows it, since nothing could bring it back.
    if (m_inTray)
        dxUser::ShowWindow(m_hWnd, SW_HIDE);
}

void CMainWnd::OnClose(dxControl*)
{
    Cancel();
    Close();
}

void CMainWnd::Cancel()
{
    // The signal must come first: a worker may be waiting in UpgradeApp for this close, and the
    // engine's Cancel, which waits for the workers, would otherwise sit out that timeout.
    m_app.SignalClose();
    m_app.Engine().Cancel();
}

void CMainWnd::OnRetry(dxControl*)
{
    if (m_tab)
        m_tab->Select(0);
    // The answer comes back as a kEvtType event, which starts the download again.
    m_app.Engine().GetUpgradeType();
}

void CMainWnd::Close()
{
    // Set before the message is posted, so that WM_CLOSE does not cancel a second time.
    m_closing = true;
    dxUser::PostMessage(m_hWnd, WM_CLOSE);
}

void CMainWnd::OnTrayNotify(uintptr_t, intptr_t lp)
{
    if (lp != ITrayIcon::kLeftButtonUp)
        return;
    dxUser::ShowWindow(m_hWnd, SW_SHOW);
    // OnMinimize minimised the window before hiding it, so showing it alone would leave it
    // minimised.
    if (dxUser::IsIconic(m_hWnd))
        dxUser::ShowWindow(m_hWnd, SW_RESTORE);
    dxUser::SetActiveWindow(m_hWnd);
}

void CMainWnd::OnUpgradeEvent(int type, int value)
{
    IUpgradeEngine& engine = m_app.Engine();
    switch (type) {
    case IUpgradeEngine::kEvtType:
        // The first type posted by UpgradeApp is nonzero; a zero can come from a retry.
        if (value == 0)
            Close();
        else
            engine.Download(3);
        break;
    case IUpgradeEngine::kEvtDlProgress:
        // Each stage fills half the bar: download 80 shows 40, and install 30 shows 65.
        m_progress.ShowDownload(value / 2);
        break;
    case IUpgradeEngine::kEvtInstProgress:
        m_progress.ShowInstall(value / 2 + 50);
        break;
    case IUpgradeEngine::kEvtDlDone:
        if (value != 0) {
            Close();
            break;
        }
        // Once the install begins, this button can no longer cancel; a WM_CLOSE from the window
        // manager still can.
        if (dxControl* cancel = FindControl(1013))
            cancel->SetEnabled(false);
        engine.Install();
        break;
    case IUpgradeEngine::kEvtInstDone:
        Close();
        break;
    case IUpgradeEngine::kEvtError:
        if (m_tab)
            m_tab->Select(1);
        break;
    default:
        break;
    }
}
