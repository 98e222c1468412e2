/*
 * Drives the installer from start to exit. Run opens the skin, takes the instance lock, has
 * running clients closed, shows the main window until its message loop ends, and finally starts
 * the client if the installation completed. The session made by NewSession outlives the window,
 * because Finish reads the result from it after the loop. Declining a prompt or finding another
 * instance exits with 0, while a skin or window that cannot be made gives -1.
 */
#include "setup/installer/InstallerApp.h"

#include "setup/dx/dxMessageQueue.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/installer/CMainWnd.h"
#include "setup/installer/CMsgBox.h"
#include "setup/installer/InstallActions.h"
#include "setup/installer/InstallerNames.h"
#include "setup/platform/InstanceLock.h"
#include "setup/platform/InvokingUser.h"
#include "setup/platform/ProcessList.h"
#include "setup/platform/UserFolders.h"

#include <QString>

namespace {

constexpr int kClientGraceMs = 5000;

std::wstring widen(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

} // namespace

InstallerApp::InstallerApp(dxSkinResource skin, InstallerEnv env, InstallerSeams seams)
    : m_skin(skin), m_env(std::move(env)), m_seams(std::move(seams))
{}

InstallerApp::~InstallerApp()
{
    // The window was built on a reference to this object, so it is destroyed while the other
    // members still exist.
    m_window.reset();
}

bool InstallerApp::OpenSkin()
{
    // Calling this again is harmless: an open skin counts as success, which lets both Run and
    // CreateMainWindow ask for it.
    return dxSkin::Instance().IsOpen() || (m_skin.data && dxSkin::Instance().Open(m_skin.data, m_skin.size));
}

int InstallerApp::Run(const std::string& lockPath)
{
    if (!OpenSkin())
        return -1;
    dxMessageQueue::Current();
    // A local of Run, so it stays in scope through the message loop and the client's start.
    InstanceLock lock(lockPath);
    // Only a lock held elsewhere stops the program; when acquiring fails for another reason, the
    // installation goes on.
    if (!lock.Acquire() && lock.HeldElsewhere()) {
        CMsgBox::Show(0, L"Orvan安装程序正在运行", kTitle, true);
        dxSkin::Instance().Close();
        return 0;
    }
    if (!StopRunningClient()) {
        dxSkin::Instance().Close();
        return 0;
    }
    // No Close is needed here, since CreateMainWindow closes the skin itself when the window
    // fails.
    if (CreateMainWindow() != 0)
        return -1;
    RunMainWindow();
    Finish();
    return 0;
}

std::vector<RunningClient> InstallerApp::FindRunningClients() const
{
    std::vector<std::string> programs;
    // A temporary session serves only for the lookup, so m_session stays untouched and this method
    // can be const.
    InstallSession session;
    if (m_env.registry)
        session.FindPreviousLocation(*m_env.registry, m_env.productCode);
    const std::string previous = session.PreviousLocation();
    // A previous location comes as stored in the registry, with or without a slash: "/opt/Orvan"
    // and "/opt/Orvan/" both give "/opt/Orvan/Orvan".
    if (!previous.empty())
        programs.push_back(previous + (previous.back() == '/' ? "" : "/") + installer::kClientProgram);
    const std::string programFiles = setup::ProgramFilesFolder();
    if (!programFiles.empty())
        programs.push_back(programFiles + "/" + installer::kProductName + "/" + installer::kClientProgram);
    std::vector<int> pids;
    setup::FindUserProcessesByPath(setup::InvokingUserId(), programs, pids);
    std::vector<RunningClient> clients;
    for (int pid : pids) {
        RunningClient client{pid, std::string()};
        setup::GetProcessImagePath(pid, client.program);
        clients.push_back(client);
    }
    return clients;
}

bool InstallerApp::StopRunningClient()
{
    const std::vector<RunningClient> clients =
        m_seams.runningClients ? m_seams.runningClients() : FindRunningClients();
    if (clients.empty())
        return true;
    std::wstring text = L"安装程序需要先关闭正在运行的Orvan才能继续，点击确定继续安装。";
    for (const RunningClient& client : clients)
        text += L"\n" + widen(client.program);
    // Anything but OK counts as declining, including -1 for a box that could not be made, so no
    // client is ended without consent.
    if (CMsgBox::Show(0, text, kTitle, true) != 1)
        return false;
    // The result of ending a client is not checked; the installation goes on either way. Each call
    // is given a grace of 5000 ms.
    for (const RunningClient& client : clients)
        setup::EndProcess(client.pid, kClientGraceMs);
    return true;
}

int InstallerApp::CreateMainWindow()
{
    if (!OpenSkin())
        return -1;
    m_window = std::make_unique<CMainWnd>(*this);
    if (!m_window->Create(0, nullptr, kTitle, dxRect{},
                          WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0)) {
        m_window.reset();
        dxSkin::Instance().Close();
        return -1;
    }
    m_hwnd = m_window->GetHwnd();
    return 0;
}

void InstallerApp::RunMainWindow()
{
    dxMSG msg;
    // The loop ends when GetMessage returns false; the window goes before the skin it was drawn
    // with is closed.
    while (dxUser::GetMessage(msg))
        dxUser::DispatchMessage(msg);
    m_window.reset();
    m_hwnd = 0;
    dxSkin::Instance().Close();
}

void InstallerApp::Finish()
{
    // Installed() decides, not Finished(), so the client also starts when the user closed the
    // window before the finish page.
    if (m_session && m_session->Installed()) {
        if (m_seams.startClient)
            m_seams.startClient(m_session->InstallFolder());
        else
            StartClient(m_session->InstallFolder());
    }
    m_session.reset();
}

InstallSession& InstallerApp::NewSession()
{
    // Replaces any earlier session, so references and pointers to the old one become invalid.
    m_session = std::make_unique<InstallSession>();
    if (m_env.registry)
        m_session->FindPreviousLocation(*m_env.registry, m_env.productCode);
    return *m_session;
}

void InstallerApp::OnWindowGone()
{
    m_hwnd = 0;
}
