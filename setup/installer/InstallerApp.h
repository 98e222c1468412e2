#pragma once

#include "setup/dx/dxMsg.h"
#include "setup/dx/dxSkinResource.h"
#include "setup/installer/InstallSession.h"
#include "setup/installer/InstallWorker.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainWnd;

// A client program running where the installer installs.
struct RunningClient {
    int pid = 0;
    std::string program;
};

// What the installer asks of the desktop, replaceable by tests.
struct InstallerSeams {
    // The folder dialog: title, the folder it opens at; false when cancelled.
    std::function<bool(const std::string& title, const std::string& initial, std::string& chosen)>
        chooseFolder;
    std::function<void(const std::string& url)> openUrl;
    // Starts the installed client; none: StartClient.
    std::function<bool(const std::string& installFolder)> startClient;
    // The running clients; none: FindRunningClients.
    std::function<std::vector<RunningClient>()> runningClients;
};

// The installer program: the skin, the single-instance and running-client
// checks, the main window and its message loop, and the client's start after
// a completed installation.
class InstallerApp {
public:
    static constexpr const wchar_t* kTitle = L"Orvan安装向导";
    static constexpr const char* kTermsUrl = "https://www.orvan.example.com/index/index/foot?t=terms";

    InstallerApp(dxSkinResource skin, InstallerEnv env, InstallerSeams seams);
    ~InstallerApp();

    // The whole program; its exit code.
    int Run(const std::string& lockPath);
    // The invoking user's processes running the client of the previous
    // installation or of the default folder (by program path); other users'
    // clients are none of the installer's.
    std::vector<RunningClient> FindRunningClients() const;
    // Lists the running clients and asks to end them; false when the user declines.
    bool StopRunningClient();
    // Opens the skin and makes the window: 0, or -1 when either fails.
    int CreateMainWindow();
    // Runs the messages until the quit, then closes the skin.
    void RunMainWindow();
    // After the loop: starts the client when the installation completed.
    void Finish();

    InstallSession& NewSession();
    InstallSession* Session() const { return m_session.get(); }
    const InstallerEnv& Env() const { return m_env; }
    const InstallerSeams& Seams() const { return m_seams; }
    CMainWnd* Window() const { return m_window.get(); }
    dxHwnd WindowHandle() const { return m_hwnd; }
    void OnWindowGone();

private:
    bool OpenSkin();

    dxSkinResource m_skin;
    InstallerEnv m_env;
    InstallerSeams m_seams;
    std::unique_ptr<InstallSession> m_session;
    std::unique_ptr<CMainWnd> m_window;
    dxHwnd m_hwnd = 0;
};
