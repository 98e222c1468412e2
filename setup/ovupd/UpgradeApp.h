#pragma once

#include "setup/dx/dxMsg.h"
#include "setup/dx/dxSkinResource.h"
#include "setup/platform/CEvent.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CMainWnd;
class ITrayIcon;
class IUpgradeEngine;

// The updater program after its single-instance check: reads the versions,
// asks the engine for the update type, shows the window while the engine
// works, and at the end restarts the client unless an install package took
// over. Engine events arrive on worker threads through UpgradeNotify.
class UpgradeApp {
public:
    static constexpr uint32_t kUpgradeEvent = 1125;
    static constexpr uint32_t kTrayNotify = 4122;
    using TrayFactory = std::function<std::unique_ptr<ITrayIcon>()>;

    UpgradeApp(IUpgradeEngine& engine, dxSkinResource skin, TrayFactory makeTray);
    ~UpgradeApp();

    // The exit code: 0 after a normal run, -1 without a skin or window.
    int Run(const std::vector<std::string>& args);
    void UpgradeNotify(int type, int value);

    // The wait of an event for the user's close before it reaches the window
    // (1500 ms for a retry's type, 300 for download done, 500 for install done);
    // true when the close came. Replaceable so tests decide when time is up.
    using ForwardWait = std::function<bool(int type, std::chrono::milliseconds timeout)>;
    void SetForwardWait(ForwardWait wait) { m_wait = std::move(wait); }

    // Takes "-v" and "-d" from the arguments.
    void ReadArguments(const std::vector<std::string>& args);
    // Opens the skin and creates the window: 0, or -1 when either fails.
    int CreateMainWindow();
    // Runs the messages until the window's quit, then closes the skin.
    void RunMainWindow();

    IUpgradeEngine& Engine() { return m_engine; }
    std::unique_ptr<ITrayIcon> MakeTray() const;
    // The close or cancel of the user: stops the forwarding of one waiting event.
    void SignalClose() { m_close.Set(); }
    int UpgradeResult() const { return m_result; }
    const std::string& RunningVersion() const { return m_running; }
    const std::string& OfferedVersion() const { return m_offered; }
    dxHwnd WindowHandle() const { return m_hwnd; }
    // The window while it exists; main thread only.
    CMainWnd* Window() const { return m_window.get(); }

    // Label texts equal to the running version show the offered one.
    std::string SwapVersion(const std::string& text) const;

private:
    // Waits for the first update-type message; 0 when the queue ends.
    int WaitForType();
    void OnWindowGone();
    // Drops the window, the version filter and the skin that CreateMainWindow set up.
    void CloseMainWindow();
    bool WaitForClose(int type, int ms);

    IUpgradeEngine& m_engine;
    dxSkinResource m_skin;
    TrayFactory m_makeTray;
    CEvent m_close;
    std::thread::id m_mainThread;
    std::atomic<dxHwnd> m_hwnd{0};
    std::unique_ptr<CMainWnd> m_window;
    std::atomic<int> m_result{1};
    std::atomic<int> m_installKind{0}; // the engine's, when its install ended
    std::atomic<bool> m_ending{false};
    std::string m_running;
    std::string m_offered;
    ForwardWait m_wait;
};
