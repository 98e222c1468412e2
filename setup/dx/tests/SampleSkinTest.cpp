#include "setup/dx/FreeTypeTextRenderer.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxWindowBase.h"
#include "setup/dx/tests/DxTestSkin.h"
#include "setup/dx/tests/HeadlessHost.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace sample_skin_test {

namespace {

// The test skin's main window with real text, written as a PNG beside the
// build's test output (artifacts/dx-main_wnd.png) for a look by eye.
TEST(SampleSkinTest, rendersTheMainWindowWithText)
{
    const std::string zip = dxtest::StandardSkin();
    ASSERT_TRUE(dxSkin::Instance().Open(zip.data(), zip.size()));
    dxWindowBase window;
    ASSERT_TRUE(dxSkin::Instance().LoadLayout(window, "main_wnd"));
    FreeTypeTextRenderer text;
    HeadlessHost host(window, window.InitialWidth(), window.InitialHeight(), &text);
    window.AttachHost(&host);
    auto* bar = dynamic_cast<dxProgressCtrl*>(window.FindControl(1005));
    bar->SetRange(100);
    bar->SetPos(60);
    dynamic_cast<dxButton*>(window.FindControl(1003))->Check();
    host.Render();

    // The caption's ink lies inside the button and nowhere else on its face.
    const dxRect ok = window.FindControl(1001)->Rect();
    int ink = 0;
    for (int y = ok.top; y < ok.bottom; ++y)
        for (int x = ok.left; x < ok.right; ++x)
            ink += host.frame.At(x, y) != dxtest::Stored(dxtest::kUp);
    EXPECT_GT(ink, 20);
    // The shadow margin is translucent, the face opaque.
    EXPECT_LT(dxPixelA(host.frame.At(2, 150)), 255);
    EXPECT_EQ(dxPixelA(host.frame.At(200, 10)), 255);

    if (const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR")) {
        const std::string folder = std::string(binary) + "/artifacts";
        mkdir(folder.c_str(), 0755);
        ovtest::writeFile(folder + "/dx-main_wnd.png", dxtest::PngOf(host.frame));
    }
    window.AttachHost(nullptr);
    dxSkin::Instance().Close();
}

} // namespace

} // namespace sample_skin_test
