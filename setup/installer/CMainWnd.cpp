/*
 * Runs the installer's wizard from the welcome page to the finish page. OnCreate loads the layout
 * and connects the controls, and from then on the tab control's selection drives the work: showing
 * the progress page starts the worker. The worker reports back through posted messages, and its
 * last one leads to OnInstallEnded, which selects the finish page or closes the window. The
 * session carries the chosen folder and the finished mark, which decides whether closing asks
 * first.
 */
#include "setup/installer/CMainWnd.h"

#include "setup/dx/Image.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxUser.h"
#include "setup/installer/CMsgBox.h"
#include "setup/installer/InstallActions.h"
#include "setup/installer/InstallSession.h"
#include "setup/installer/InstallerApp.h"
#include "setup/installer/InstallerNames.h"
#include "setup/installer/PathBox.h"
#include "setup/platform/InstallTarget.h"
#include "setup/platform/LegacyInstall.h"
#include "setup/platform/UserFolders.h"

#include <string>

namespace {

// The values are tab indexes, so they have to follow the order of the tabs in the layout.
enum Page { kWelcome = 0, kProgress = 1, kFinished = 2 };

template <typename T> void onClick(dxControl* control, CMainWnd* wnd, void (CMainWnd::*fn)(dxControl*))
{
    // A missing control or one of another type casts to null and is skipped, so a layout may leave
    // buttons out.
    if (auto* button = dynamic_cast<T*>(control))
        button->RegisterHandler(dxNotifyClick, wnd, fn);
}

} // namespace

// The callback reads m_hWnd when it is called, as no window exists yet during construction.
// Posting hands the report to the window's own thread instead of touching controls from the
// worker.
CMainWnd::CMainWnd(InstallerApp& app)
    : m_app(app),
      m_worker(app.Env(), [this](uint32_t msg, uintptr_t wp) { dxUser::PostMessage(m_hWnd, msg, wp); })
{}

CMainWnd::~CMainWnd()
{
    // The worker's callbacks use this object, so the thread has to end before any member is
    // destroyed.
    m_worker.Join();
}

bool CMainWnd::HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        break;
    case WM_DESTROY:
        // The path box is placed in screen coordinates beside the layout's controls, so it is
        // released here with the window instead of waiting for the destructor.
        m_pathBox.reset();
        dxUser::PostQuitMessage(0);
        break;
    case WM_MOVE:
        PlacePathBox();
        break;
    case WM_CLOSE:
        // Returning true here consumes the message and keeps the window open; otherwise the base
        // class goes on with the close.
        if (OnClose()) {
            result = 0;
            return true;
        }
        break;
    case installer::kMsgProgress:
        // Only a zero parameter refreshes the display; the message counts as handled either way.
        if (wp == 0)
            m_worker.UpdateDisplay();
        result = 0;
        return true;
    case installer::kMsgInstallEnded:
        OnInstallEnded(wp != 0);
        result = 0;
        return true;
    default:
        break;
    }
    return dxWindowImpl::HandleMessage(msg, wp, lp, result);
}

void CMainWnd::OnFinalMessage(dxHwnd)
{
    m_app.OnWindowGone();
}

void CMainWnd::OnCreate()
{
    const Image* image = dxSkin::Instance().LoadImage("Default/icon.png");
    if (image && !image->IsNull()) {
        // For WM_SETICON, 1 means the large icon and 0 the small one. The parameter carries the
        // address of the skin image's bitmap.
        dxUser::SendMessage(m_hWnd, WM_SETICON, 1, reinterpret_cast<intptr_t>(&image->Bitmap()));
        dxUser::SendMessage(m_hWnd, WM_SETICON, 0, reinterpret_cast<intptr_t>(&image->Bitmap()));
    }
    // The session comes before the handlers, since the page handler reads it as soon as the first
    // page is selected.
    m_session = &m_app.NewSession();
    LoadSkinLayout("main_wnd");
    onClick<dxButton>(FindControl(1015), this, &CMainWnd::OnInstall);
    onClick<dxButton>(FindControl(1013), this, &CMainWnd::OnBrowse);
    onClick<dxButton>(FindControl(3001), this, &CMainWnd::OnTerms);
    onClick<dxButton>(FindControl(3002), this, &CMainWnd::OnCustom);
    if ((m_agree = dynamic_cast<dxButton*>(FindControl(2001)))) {
        m_agree->Check();
        m_agree->RegisterHandler(dxNotifyClick, this, &CMainWnd::OnAgree);
    }
    // The worker fills these two controls and uses the callback to have the window painted at once
    // instead of at the next idle moment.
    m_worker.Wire(dynamic_cast<dxLabel*>(FindControl(2004)), dynamic_cast<dxProgressCtrl*>(FindControl(2005)),
                  [this] { dxUser::UpdateWindow(m_hWnd); });
    onClick<dxButton>(FindControl(1018), this, &CMainWnd::OnFinish);
    // This box needs no click handler, because OnFinish reads its state.
    if ((m_autostart = dynamic_cast<dxButton*>(FindControl(2002))))
        m_autostart->Check();
    onClick<dxButton>(FindControl(1003), this, &CMainWnd::OnMinimize);
    onClick<dxButton>(FindControl(1002), this, &CMainWnd::OnCloseButton);
    m_close = FindControl(1002);
    // Registered during creation and so ahead of the first layout, whose selection of page 0
    // creates the path box.
    if ((m_tab = dynamic_cast<dxTabControl*>(FindControl(1010))))
        m_tab->RegisterHandler(dxNotifySelChanged, this, &CMainWnd::OnPageChanged);
}

void CMainWnd::OnPageChanged(dxControl*)
{
    switch (m_tab->CurrentIndex()) {
    case kWelcome:
        if (!m_pathBox)
            CreatePathBox();
        break;
    case kProgress:
        // Disabling the button does not stop a WM_CLOSE from elsewhere; OnClose deals with that
        // while the worker runs.
        if (m_close)
            m_close->SetEnabled(false);
        // Reads the folder from the session, so it must have been stored before this page is
        // selected.
        m_worker.Start(m_session->PreviousLocation(), m_session->InstallFolder());
        break;
    case kFinished:
        if (m_close)
            m_close->SetEnabled(true);
        // From here on OnClose lets the window go without asking.
        m_session->SetFinished();
        break;
    default:
        break;
    }
}

void CMainWnd::CreatePathBox()
{
    std::string text = m_session->PreviousLocation();
    if (text.empty())
        text = setup::ProgramFilesFolder() + "/" + installer::kProductName;
    const dxRect r = dxUser::GetWindowRect(m_hWnd);
    // Client offsets become screen coordinates: with the window at (440, 250) the box lands at
    // (480, 703).
    m_pathBox = std::make_unique<PathBox>(r.left + kPathBoxX, r.top + kPathBoxY, text);
    m_pathBox->Show(m_customShown);
}

void CMainWnd::PlacePathBox()
{
    // The window can move before the first page has made the box and after OnInstall has released
    // it.
    if (!m_pathBox)
        return;
    const dxRect r = dxUser::GetWindowRect(m_hWnd);
    m_pathBox->Move(r.left + kPathBoxX, r.top + kPathBoxY);
}

void CMainWnd::ShowCustomArea(bool show)
{
    // The heights below change by a difference, so a repeated call with the same value would grow
    // or shrink the window again.
    if (m_customShown == show)
        return;
    m_customShown = show;
    const int delta = show ? kCustomAreaHeight : -kCustomAreaHeight;
    const dxRect window = dxUser::GetWindowRect(m_hWnd);
    const dxRect client = dxUser::GetClientRect(m_hWnd);
    dxUser::SetWindowPos(m_hWnd,
                         dxRect{window.left, window.top, window.right, window.top + client.Height() + delta});
    // The tab control changes by the same 50 pixels as the window, so its pages fill the new
    // height.
    if (m_tab)
        m_tab->ApplyAttribute("height"_dxh, std::to_string(m_tab->Height() + delta).c_str());
    // A resize alone keeps the old layout; the dropped buffer makes the next paint place the
    // controls again.
    DropBackBuffer();
    dxUser::InvalidateRect(m_hWnd);
    if (m_pathBox)
        m_pathBox->Show(show);
}

void CMainWnd::OnAgree(dxControl*)
{
    if (dxControl* install = FindControl(1015))
        install->SetEnabled(m_agree->HasState(dxStateChecked));
}

void CMainWnd::OnTerms(dxControl*)
{
    if (m_app.Seams().openUrl)
        m_app.Seams().openUrl(InstallerApp::kTermsUrl);
}

void CMainWnd::OnCustom(dxControl*)
{
    ShowCustomArea(!m_customShown);
}

void CMainWnd::OnBrowse(dxControl*)
{
    std::string chosen;
    // A cancelled or empty choice leaves the path as it was.
    if (m_pathBox && m_app.Seams().chooseFolder &&
        m_app.Seams().chooseFolder("请选择安装路径", m_pathBox->Text(), chosen) && !chosen.empty())
        m_pathBox->SetText(chosen);
}

void CMainWnd::OnInstall(dxControl*)
{
    const std::string folder = m_pathBox ? m_pathBox->Text() : m_session->PreviousLocation();
    if (setup::CheckInstallTarget(folder, 0) != setup::TargetCheck::kOk) {
        CMsgBox::Show(m_hWnd, L"您选择的安装路径无效，请重新选择。", L"Orvan安装向导", false);
        return;
    }
    // Must precede Select, which notifies OnPageChanged before it returns, and that starts the
    // worker with this folder.
    m_session->SetInstallFolder(folder);
    if (m_tab)
        m_tab->Select(kProgress);
    // Released first, so ShowCustomArea finds no box and just shrinks the window.
    m_pathBox.reset();
    ShowCustomArea(false);
}

void CMainWnd::OnInstallEnded(bool installed)
{
    // The thread is joined before the outcome is recorded, so nothing below runs beside it.
    m_worker.Join();
    if (installed) {
        m_session->SetInstalled();
        CreateShortcut(m_session->InstallFolder() + installer::kClientProgram, setup::DesktopShortcutPath());
    }
    // There are three outcomes. Success goes on to the finish page, a failure shows a message and
    // closes, and a close confirmed earlier shuts the window without a message even if the
    // installation failed.
    if (m_closeWhenInstalled || !installed) {
        if (!installed && !m_closeWhenInstalled)
            CMsgBox::Show(m_hWnd, L"Orvan安装失败，请重新运行安装程序。", InstallerApp::kTitle, false);
        // Without this mark the WM_CLOSE posted next would ask the user for confirmation.
        m_session->SetFinished();
        dxUser::PostMessage(m_hWnd, WM_CLOSE);
        return;
    }
    if (m_tab)
        m_tab->Select(kFinished);
}

void CMainWnd::OnFinish(dxControl*)
{
    // A layout without the checkbox counts as autostart switched off.
    SetAutostart(m_session->InstallFolder(), m_autostart && m_autostart->HasState(dxStateChecked));
    dxUser::PostMessage(m_hWnd, WM_CLOSE);
}

void CMainWnd::OnMinimize(dxControl*)
{
    dxUser::SendMessage(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CMainWnd::OnCloseButton(dxControl*)
{
    dxUser::PostMessage(m_hWnd, WM_CLOSE);
}

bool CMainWnd::OnClose()
{
    if (m_session->Finished())
        return false;
    // 2 is the box's result for its cancel button and its close button, so both keep the installer
    // open.
    if (CMsgBox::Show(m_hWnd, L"您确定要退出Orvan的安装吗?", L"提示", true) == 2)
        return true;
    // Checked after the question, because the worker may end while the box is waiting. If it still
    // runs, the window stays until OnInstallEnded closes it.
    if (m_worker.Running()) {
        m_closeWhenInstalled = true;
        return true;
    }
    return false;
}
