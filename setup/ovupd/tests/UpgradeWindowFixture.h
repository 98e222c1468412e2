/*
 * Drives UpgradeApp without a screen by posting messages and pumping the queue on the test's own
 * thread. SetUp builds the app, but there is no window until a test calls Open, and Event and
 * ClickControl need its handle. Time stands still unless a test advances the clock value, which
 * makes timed behaviour repeatable.
 */
#pragma once

#include "setup/dx/dxControl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/ovupd/CMainWnd.h"
#include "setup/ovupd/OvupdSkin.h"
#include "setup/ovupd/TrayRecorder.h"
#include "setup/ovupd/UpgradeApp.h"
#include "setup/ovupd/tests/FakeEngine.h"

#include <gtest/gtest.h>

#include <memory>

// The updater's window made the way the program makes it, headless, with a
// scripted engine and a tray recorder.
class UpgradeWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dxUser::SetClock([this] { return now; });
        dxUser::SetDisplay(nullptr);
        app = std::make_unique<UpgradeApp>(engine, OvupdSkin(), [this] {
            auto recorder = std::make_unique<TrayRecorder>();
            // Borrowed: the app owns the recorder, so the pointer is null until the app asks for
            // an icon and must not be used once the app is gone.
            tray = recorder.get();
            return recorder;
        });
    }
    // The app goes first, since destroying it may still post; then the queue is emptied and the
    // clock, which captures this fixture, is removed.
    void TearDown() override
    {
        app.reset();
        dxMSG msg;
        while (dxUser::PeekMessage(msg)) {
        }
        dxSkin::Instance().Close();
        dxUser::SetClock(nullptr);
    }
    void Open(const std::vector<std::string>& args = {"ovupd", "-v", "2.7.3", "-d", "2.7.4"})
    {
        app->ReadArguments(args);
        ASSERT_EQ(app->CreateMainWindow(), 0);
        hwnd = app->WindowHandle();
        dxUser::PumpPending();
    }
    // Valid only while the window is open; after a close the app's window pointer is null.
    CMainWnd& Wnd() { return *app->Window(); }
    // An engine event as UpgradeNotify forwards it.
    void Event(int type, int value)
    {
        dxUser::PostMessage(hwnd, UpgradeApp::kUpgradeEvent, static_cast<uintptr_t>(type), value);
        dxUser::PumpPending();
    }
    void ClickControl(const dxControl* control)
    {
        ASSERT_NE(control, nullptr);
        const dxRect& r = control->Rect();
        dxUser::Click(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    int64_t now = 1000;
    FakeEngine engine;
    TrayRecorder* tray = nullptr;
    std::unique_ptr<UpgradeApp> app;
    // Keeps its value after the window closes, so a test can ask IsWindow about it.
    dxHwnd hwnd = 0;
};
