/*
 * Sets up native-layer tests that run without a display, on a clock that moves only when a test
 * changes now. A test opens the skin, then creates a LayoutWindow over its chosen base class,
 * which loads its layout on WM_CREATE and sends text to the recording sink.
 */
#pragma once

#include "setup/dx/dxDialogImpl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxUser.h"
#include "setup/dx/dxWindowImpl.h"
#include "setup/dx/tests/DxTestSkin.h"
#include "setup/dx/tests/RecordingTextSink.h"

#include <gtest/gtest.h>

#include <string>

// A skinned window that loads one layout while it is created, as programs do.
template <typename Base> class LayoutWindow : public Base {
public:
    explicit LayoutWindow(std::string layout, dxTextRenderer* text) : m_layout(std::move(layout))
    {
        this->SetTextRenderer(text);
    }
    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override
    {
        // The layout is loaded before the base class handles WM_CREATE, so the base already finds
        // the controls in place.
        if (msg == WM_CREATE)
            this->LoadSkinLayout(m_layout.c_str());
        return Base::HandleMessage(msg, wp, lp, result);
    }

private:
    std::string m_layout;
};

// The native window layer with a clock the test steps, headless, and a skin.
class NativeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        dxUser::SetClock([this] { return now; });
        dxUser::SetDisplay(nullptr);
        dxUser::SetWorkArea(dxRect{0, 0, 1280, 800});
    }
    void TearDown() override
    {
        // Work still queued is run and discarded while the skin is open, so no message reaches the
        // next test.
        dxUser::PumpPending();
        dxMSG msg;
        while (dxUser::PeekMessage(msg)) {
        }
        dxUser::SetClock(nullptr);
        dxUser::SetDisplay(nullptr);
        dxSkin::Instance().Close();
    }
    void OpenSkin(const dxtest::Entries& extra = {})
    {
        dxtest::Entries entries = dxtest::StandardEntries();
        entries.insert(entries.end(), extra.begin(), extra.end());
        const std::string skin = dxtest::Zip(entries);
        ASSERT_TRUE(dxSkin::Instance().Open(skin.data(), skin.size()));
    }
    // The control's centre in client coordinates.
    static int CX(const dxControl* c) { return (c->Rect().left + c->Rect().right) / 2; }
    static int CY(const dxControl* c) { return (c->Rect().top + c->Rect().bottom) / 2; }

    int64_t now = 1000;
    RecordingTextSink text;
};
