/*
 * Runs the installer's window without a screen, on a scripted display, so that a test can click
 * its controls and answer its message boxes. Clicks go through dxUser to the window, whose worker
 * calls the gate, which passes the install on to the local package installer and its registry file
 * in the temporary home. The questions the app puts to the machine, such as which clients run, are
 * answered by functions that read the fixture's fields and record the calls. The package and the
 * replaceable functions are handed over when the app is made, so a test changes them before Open
 * or MakeApp. An answer to a message box is queued before the action that opens the box.
 */
#pragma once

#include "setup/dx/dxButton.h"
#include "setup/dx/dxDisplay.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxUser.h"
#include "setup/dx/tests/ScriptedDisplay.h"
#include "setup/installer/CMainWnd.h"
#include "setup/installer/CMsgBox.h"
#include "setup/installer/InstallerApp.h"
#include "setup/installer/InstallerSkin.h"
#include "setup/platform/LocalPackageInstaller.h"
#include "setup/platform/RegistryFile.h"
#include "setup/platform/SetupFiles.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/ToolRun.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

// What a message box showed, and the button the step pressed.
struct BoxSeen {
    std::wstring text;
    std::wstring caption;
    int width = 0;
    bool multiLine = false;
    bool cancelVisible = false;
    // The left edge of the OK button, by which a test sees that the button moved. It stays 0 if
    // the box has no such button.
    int okX = 0;
};

// Presses and releases the mouse on a window's rendered control, as a display reports it.
inline void pressControl(dxHwnd hwnd, const dxControl* control)
{
    // A failure here ends only this helper, not the step or the test that called it.
    ASSERT_NE(control, nullptr);
    const dxRect& r = control->Rect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    dxUser::MouseMove(hwnd, x, y);
    dxUser::MouseDown(hwnd, x, y);
    dxUser::MouseUp(hwnd, x, y);
}

// The package installer the window's worker calls, held at the start of an
// install while a test keeps it shut, so that the test sees the install
// running however fast the machine is.
class GatedInstaller : public setup::IPackageInstaller {
public:
    explicit GatedInstaller(setup::IPackageInstaller& inner) : m_inner(inner) {}
    // Call it before the click that starts the install. An install that has already passed the
    // gate is not held any more.
    void Shut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        // Notified after the lock is released, so the woken worker can take the mutex at once.
        m_opened.notify_all();
    }
    void SetInternalUi(int uiLevel) override { m_inner.SetInternalUi(uiLevel); }
    void SetExternalUi(UiHandler handler, uint32_t messageFilter, void* context) override
    {
        m_inner.SetExternalUi(handler, messageFilter, context);
    }
    unsigned InstallProduct(const std::string& package, const std::string& commandLine) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is checked before sleeping, so a gate that is open already costs no
            // wait, and an Open() before the install is not missed.
            m_opened.wait(lock, [this] { return m_open; });
        }
        // The lock is gone by now, so Open() and Shut() do not block while the real installation
        // runs.
        return m_inner.InstallProduct(package, commandLine);
    }
    unsigned ConfigureProduct(const std::string& productCode, int installLevel, int installState) override
    {
        return m_inner.ConfigureProduct(productCode, installLevel, installState);
    }

private:
    setup::IPackageInstaller& m_inner;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    // Open from the start: a test that does not use the gate gets the plain installer.
    bool m_open = true;
};

// The installer's window made the way the program makes it, headless, over
// a package built with wixl, in a temporary home.
class InstallerWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.set("HOME", home.path());
        env.set("XDG_DATA_HOME", home.file("data"));
        env.set("XDG_CONFIG_HOME", home.file("config"));
        // Tests may themselves run through sudo or pkexec. With these variables left set, the
        // installer would act for the invoking user and not for the test's own.
        env.unset("SUDO_UID");
        env.unset("PKEXEC_UID");
        ASSERT_TRUE(setup::MakeDirs(home.file("pkg/")));
        ASSERT_TRUE(ovtest::buildClientPackage(home.file("pkg"), "client"));
        package = ovtest::readFile(home.file("pkg/client.msi"));
        dxUser::SetDisplay(&display);
        // A text is as wide as 12 pixels per character, or as a test says.
        CMsgBox::SetTextWidth([this](const std::wstring& text) {
            // With textWidth at 0 a text of 4 characters is 48 pixels wide. Any other value holds
            // for every text.
            return textWidth ? textWidth : static_cast<int>(text.size()) * 12;
        });
        seams.chooseFolder = [this](const std::string& title, const std::string& initial,
                                    std::string& chosen) {
            chooserCalls.push_back(title + "|" + initial);
            chosen = chosenFolder;
            // An empty chosenFolder plays the user who cancels the folder dialog.
            return !chosenFolder.empty();
        };
        seams.openUrl = [this](const std::string& url) { urls.push_back(url); };
        // Clients that other programs on this machine run are none of the test's.
        seams.runningClients = [this] {
            return runningClient ? std::vector<RunningClient>{{runningClient, "/opt/Orvan/Orvan"}}
                                 : std::vector<RunningClient>{};
        };
        seams.startClient = [this](const std::string& folder) {
            started.push_back(folder);
            return true;
        };
    }
    void TearDown() override
    {
        // A test that failed with the gate shut leaves the worker waiting. It is let go first, so
        // that it can end before the app is destroyed.
        gate.Open();
        app.reset();
        dxMSG msg;
        while (dxUser::PeekMessage(msg)) {
        }
        dxSkin::Instance().Close();
        CMsgBox::SetTextWidth(nullptr);
        // Cleared last, after the app and the skin are gone. The display is a member and dies soon
        // after this.
        dxUser::SetDisplay(nullptr);
    }
    InstallerEnv Env()
    {
        InstallerEnv e;
        e.packageInstaller = &gate;
        e.registry = &registry;
        // This is a pointer into the fixture's string, so package must not be replaced while an
        // app made from it exists. Without the package, the app gets null and size 0.
        e.package = withPackage ? package.data() : nullptr;
        e.packageSize = withPackage ? package.size() : 0;
        e.dataFolder = home.file("data");
        e.productCode = ovtest::kClientProductCode;
        return e;
    }
    // The new app is built before the assignment destroys an old one. A test that wants a second
    // app therefore resets the first, so that two never exist together.
    void MakeApp() { app = std::make_unique<InstallerApp>(InstallerSkin(), Env(), seams); }
    void Open()
    {
        MakeApp();
        ASSERT_EQ(0, app->CreateMainWindow());
        hwnd = app->WindowHandle();
        // Handles the messages that making the window left in the queue, so that a test starts
        // from a settled window.
        dxUser::PumpPending();
    }
    // Needs a main window: Window() is null when Run ended before it made one.
    CMainWnd& Wnd() { return *app->Window(); }
    dxControl* Control(int id) { return Wnd().FindControl(id); }
    void Click(int id)
    {
        const dxControl* control = Control(id);
        ASSERT_NE(control, nullptr);
        const dxRect& r = control->Rect();
        dxUser::Click(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The next message box: records it and presses its button (1002 OK, 1003 cancel, 1001 close).
    void AnswerBox(int button, BoxSeen* seen = nullptr)
    {
        // The step runs later, when the box is up, and keeps the bare pointer. The BoxSeen must
        // therefore live until the box has been answered.
        display.steps.push_back([button, seen] {
            CMsgBox* box = CMsgBox::Showing();
            ASSERT_NE(box, nullptr);
            const dxHwnd boxHwnd = box->GetHwnd();
            dxUser::PumpPending();
            if (seen) {
                seen->width = dxUser::GetWindowRect(boxHwnd).Width();
                seen->multiLine = box->MultiLine();
                seen->cancelVisible = box->FindControl(1003) && box->FindControl(1003)->IsVisible();
                seen->okX = box->FindControl(1002) ? box->FindControl(1002)->Rect().left : 0;
                if (auto* label = dynamic_cast<dxLabel*>(box->FindControl(2002)))
                    seen->text = label->Text();
                if (auto* label = dynamic_cast<dxLabel*>(box->FindControl(2001)))
                    seen->caption = label->Text();
            }
            // Pressed last, as the button ends the box and its controls could not be read
            // afterwards.
            pressControl(boxHwnd, box->FindControl(button));
        });
    }
    // Dispatches until done(), for at most scaled(30 s).
    bool PumpUntil(const std::function<bool()>& done)
    {
        return ovtest::waitUntil(
            [&] {
                // Messages are handled on the test's own thread before each check, so what the
                // worker has posted takes effect before done() looks.
                dxUser::PumpPending();
                return done();
            },
            30000);
    }
    // Dispatches until the window is gone; the pages it showed meanwhile.
    std::vector<int> PumpUntilClosed()
    {
        std::vector<int> pages;
        EXPECT_TRUE(PumpUntil([&] {
            // The page is noted once per round while the window exists. A page that came and went
            // within one round of messages is not in the list.
            if (dxUser::IsWindow(hwnd))
                pages.push_back(Page());
            return !dxUser::IsWindow(hwnd);
        }));
        return pages;
    }
    // 0 is the welcome page, 1 the progress page and 2 the finish page.
    int Page() { return Wnd().Tabs()->CurrentIndex(); }
    bool Enabled(int id) { return !Control(id)->HasState(dxStateDisabled); }

    // The order of these members matters: the registry's path comes from home, msi refers to the
    // registry and gate refers to msi. Each is made after what it uses and destroyed before it.
    ovtest::TempDir home;
    ovtest::ScopedEnv env;
    std::string package;
    bool withPackage = true;
    setup::RegistryFile registry{home.file("config/orvan/registry.ini")};
    setup::LocalPackageInstaller msi{registry};
    GatedInstaller gate{msi};
    ScriptedDisplay display;
    int textWidth = 0;
    // The process id of a client to report as running, or 0 for none.
    int runningClient = 0;
    std::string chosenFolder;
    std::vector<std::string> chooserCalls;
    std::vector<std::string> urls;
    std::vector<std::string> started;
    InstallerSeams seams;
    std::unique_ptr<InstallerApp> app;
    dxHwnd hwnd = 0;
};
