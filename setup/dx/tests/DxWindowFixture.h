#pragma once

#include "setup/dx/dxSkin.h"
#include "setup/dx/dxWindowBase.h"
#include "setup/dx/tests/DxTestSkin.h"
#include "setup/dx/tests/HeadlessHost.h"
#include "setup/dx/tests/RecordingTextSink.h"

#include <gtest/gtest.h>

#include <memory>

// A window loaded from a layout of the test skin, shown by a headless host
// that paints it 400 x 300 with the recording text sink.
class DxWindowFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        host.reset();
        window.reset();
        dxSkin::Instance().Close();
    }

    // Opens the skin, loads the layout and paints the first frame.
    void Show(const std::string& skin, const char* layout = "main_wnd", int width = 400, int height = 300)
    {
        ASSERT_TRUE(dxSkin::Instance().Open(skin.data(), skin.size()));
        window = std::make_unique<dxWindowBase>();
        ASSERT_TRUE(dxSkin::Instance().LoadLayout(*window, layout));
        host = std::make_unique<HeadlessHost>(*window, width, height, &text);
        window->AttachHost(host.get());
        host->Render();
    }
    void ShowStandard(const char* layout = "main_wnd") { Show(dxtest::StandardSkin(), layout); }

    template <typename T> T* Find(int id) const { return dynamic_cast<T*>(window->FindControl(id)); }

    // A press and release at a point, as the native window reports them; then a repaint.
    void Click(int x, int y, int releaseX = -1, int releaseY = -1)
    {
        window->MouseMove(x, y);
        window->MouseDown(x, y);
        window->MouseUp(releaseX < 0 ? x : releaseX, releaseY < 0 ? y : releaseY);
        host->Render();
    }
    static int CenterX(const dxRect& r) { return (r.left + r.right) / 2; }
    static int CenterY(const dxRect& r) { return (r.top + r.bottom) / 2; }
    uint32_t Pixel(int x, int y) const { return host->frame.At(x, y); }
    uint32_t PixelAtCenter(const dxRect& r) const { return Pixel(r.left + 3, CenterY(r)); }

    RecordingTextSink text;
    std::unique_ptr<dxWindowBase> window;
    std::unique_ptr<HeadlessHost> host;
};
