#include "setup/ovupd/UpgradeApp.h"

#include <algorithm>

#include "setup/dx/dxLabel.h"
#include "setup/dx/dxMessageQueue.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/ovupd/CMainWnd.h"
#include "setup/ovupd/CommandLine.h"
#include "setup/ovupd/ITrayIcon.h"
#include "setup/ovupd/IUpgradeEngine.h"

UpgradeApp::UpgradeApp(IUpgradeEngine& engine, dxSkinResource skin, TrayFactory makeTray)
    : m_engine(engine), m_skin(skin), m_makeTray(std::move(makeTray))
{}

UpgradeApp::~UpgradeApp()
{
    // Workers may still report (the version after the type of a run without
    // window, or wait with an event): release a waiting one and wait for them
    // before the state they use goes.
    m_ending = true;
    m_close.Set();
    m_engine.SetCallback(nullptr);
    m_engine.Cancel();
    dxLabel::SetTextAttributeFilter(nullptr);
}

void UpgradeApp::ReadArguments(const std::vector<std::string>& args)
{
    const CommandLine line = CommandLine::Parse(args);
    m_running = line.runningVersion;
    m_offered = line.offeredVersion;
}

bool UpgradeApp::WaitForClose(int type, int ms)
{
    if (m_ending)
        return true;
    const std::chrono::milliseconds timeout(ms);
    return m_wait ? m_wait(type, timeout) : m_close.Wait(timeout);
}

std::unique_ptr<ITrayIcon> UpgradeApp::MakeTray() const
{
    return m_makeTray ? m_makeTray() : nullptr;
}

std::string UpgradeApp::SwapVersion(const std::string& text) const
{
    return !m_running.empty() && text == m_running ? m_offered : text;
}

int UpgradeApp::Run(const std::vector<std::string>& args)
{
    ReadArguments(args);
    m_mainThread = std::this_thread::get_id();
    dxMessageQueue::Current();
    m_close.Reset();
    int type = 0;
    // Without the running version the engine checks nothing: end as when
    // there is no update.
    if (!m_running.empty()) {
        m_engine.LocalAppVer(m_running.c_str());
        m_engine.SetCallback([this](int t, int value) { UpgradeNotify(t, value); });
        m_engine.GetUpgradeType();
        type = WaitForType();
        if (type != 0) {
            if (CreateMainWindow() != 0)
                return -1;
            dxUser::PostMessage(m_hwnd, kUpgradeEvent, IUpgradeEngine::kEvtType, type);
            RunMainWindow();
        }
    }
    m_close.Reset();
    // A cancel after the install forgets what it did: the kind comes from its end.
    const int kind = std::max(m_engine.GetInstallKind(), m_installKind.load());
    const bool packageTookOver = kind != IUpgradeEngine::kPackageInstalled && type == 2 && m_result == 0;
    if (!packageTookOver)
        m_engine.RestartClient();
    return 0;
}

int UpgradeApp::WaitForType()
{
    dxMSG msg;
    while (dxUser::GetMessage(msg)) {
        if (msg.hwnd == 0 && msg.message == kUpgradeEvent)
            return static_cast<int>(msg.lParam);
        dxUser::DispatchMessage(msg);
    }
    return 0;
}

int UpgradeApp::CreateMainWindow()
{
    if (!m_skin.data || !dxSkin::Instance().Open(m_skin.data, m_skin.size))
        return -1;
    dxLabel::SetTextAttributeFilter([this](const std::string& text) { return SwapVersion(text); });
    m_window = std::make_unique<CMainWnd>(*this, [this] { OnWindowGone(); });
    if (!m_window->Create(0, nullptr, L"Orvan升级", dxRect{},
                          WS_VISIBLE | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, 0)) {
        CloseMainWindow();
        return -1;
    }
    m_hwnd = m_window->GetHwnd();
    return 0;
}

void UpgradeApp::RunMainWindow()
{
    dxMSG msg;
    while (dxUser::GetMessage(msg))
        dxUser::DispatchMessage(msg);
    CloseMainWindow();
}

void UpgradeApp::CloseMainWindow()
{
    m_hwnd = 0;
    m_window.reset();
    dxLabel::SetTextAttributeFilter(nullptr);
    dxSkin::Instance().Close();
}

void UpgradeApp::OnWindowGone()
{
    m_hwnd = 0;
    m_window.reset();
}

void UpgradeApp::UpgradeNotify(int type, int value)
{
    bool forward = true;
    switch (type) {
    case IUpgradeEngine::kEvtType:
        // Without a window the type goes to the main thread, which hands it to
        // the window it then creates, however long that takes; with one (a
        // retry) it waits for the user's close like the others.
        if (!m_hwnd || !dxUser::IsWindow(m_hwnd)) {
            dxUser::PostThreadMessage(m_mainThread, kUpgradeEvent, static_cast<uintptr_t>(type), value);
            return;
        }
        forward = !WaitForClose(type, 1500);
        break;
    case IUpgradeEngine::kEvtDlDone:
        m_result = value;
        forward = !WaitForClose(type, 300);
        break;
    case IUpgradeEngine::kEvtInstDone:
        m_installKind = m_engine.GetInstallKind();
        if (m_result != 1)
            m_result = value;
        forward = !WaitForClose(type, 500);
        break;
    default:
        break;
    }
    const dxHwnd hwnd = m_hwnd;
    if (forward && hwnd && dxUser::IsWindow(hwnd))
        dxUser::PostMessage(hwnd, kUpgradeEvent, static_cast<uintptr_t>(type), value);
}
