/*
 * Checks what the updater's window shows and does for each engine event and user action. A test
 * opens the window through the fixture, posts an event or clicks a control, and then reads the
 * controls, the painted bitmap, the tray recorder or the engine's call log. Parameterised cases
 * cover the version label, the progress bar and the events that close the window or start the next
 * stage; single tests cover the failure page, cancelling, minimising and the tooltip.
 */
#include "setup/dx/dxButton.h"
#include "setup/dx/dxLabel.h"
#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/dxProgressCtrl.h"
#include "setup/dx/dxTabControl.h"
#include "setup/ovupd/tests/UpgradeWindowFixture.h"

namespace upgrade_window_test {
namespace {

// The label that the layout places at (x, y).
const dxLabel* labelAt(const CMainWnd& wnd, int x, int y)
{
    // The cast gives null for controls of other kinds, so positions are compared for labels alone.
    // The first match wins, and null means that no label sits there.
    for (dxControl* control : wnd.AllControls())
        if (auto* label = dynamic_cast<dxLabel*>(control); label && label->X() == x && label->Y() == y)
            return label;
    return nullptr;
}

// Climbs from the control through its parents until it meets the current page. The page itself
// counts as on the page, and a null control gives false.
bool isOnPage(const dxTabControl& tabs, const dxControl* control)
{
    for (const dxControl* c = control; c; c = c->Parent())
        if (c == tabs.CurrentPage())
            return true;
    return false;
}

class UpgradeWindowTest : public UpgradeWindowFixture {};

TEST_F(UpgradeWindowTest, showsTheLayoutPaintedWithItsShadowAndATrayIcon)
{
    Open();
    const dxNativeWindow* native = dxUser::Window(hwnd);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->Width(), 436);
    EXPECT_EQ(native->Height(), 280);
    // The painted bitmap is as wide as the window, shadow included, so window coordinates index it
    // directly and its alpha tells the transparent rim from the opaque face.
    ASSERT_EQ(native->content.width, 436);
    EXPECT_LT(dxPixelA(native->content.At(0, 0)), 64);      // soft shadow corner
    EXPECT_EQ(dxPixelA(native->content.At(218, 240)), 255); // the face
    EXPECT_EQ(native->content.At(218, 240), 0xFFFFFFFFu);   // white below the banner
    EXPECT_GT(dxPixelB(native->content.At(30, 100)), 150);  // the banner in the theme colour
    EXPECT_LT(dxPixelR(native->content.At(30, 100)), 80);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->adds, 1);
    EXPECT_EQ(tray->tip, L"Orvan升级");
    EXPECT_EQ(tray->message, UpgradeApp::kTrayNotify);
    EXPECT_TRUE(tray->hasIcon);
    EXPECT_NE(native->bigIcon, 0);
    EXPECT_EQ(Wnd().Progress().Bar()->Range(), 100);
    EXPECT_EQ(Wnd().Progress().Status()->Text(), L"已检测到新版本");
    EXPECT_EQ(Wnd().Tabs()->CurrentIndex(), 0);
}

// The text expected in the version label once the window is open with these arguments.
struct SwapCase {
    const char* name;
    std::vector<std::string> args;
    std::wstring shown;
};

class VersionSwapTest : public UpgradeWindowFixture, public ::testing::WithParamInterface<SwapCase> {};

// The label is found by its place in the layout because its text is what changes. The title is
// read as well, to show that a label with other text is left alone.
TEST_P(VersionSwapTest, theLabelShowingTheRunningVersionShowsTheOfferedOne)
{
    Open(GetParam().args);
    const dxLabel* version = labelAt(Wnd(), 200, 131);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->Text(), GetParam().shown);
    EXPECT_EQ(labelAt(Wnd(), 16, 13)->Text(), L"Orvan升级");
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionSwapTest,
    ::testing::Values(SwapCase{"offered", {"ovupd", "-v", "2.7.3", "-d", "2.7.4"}, L"2.7.4"},
                      SwapCase{"switchesSwapped", {"ovupd", "-d", "2.7.4", "-v", "2.7.3"}, L"2.7.4"},
                      SwapCase{"otherRunningVersion", {"ovupd", "-v", "2.7.2", "-d", "2.7.4"}, L"2.7.3"},
                      SwapCase{"longOfferedKeptWhole",
                               {"ovupd", "-v", "2.7.3", "-d", "2.7.4-build.20261216.1234567890abcdef"},
                               L"2.7.4-build.20261216.1234567890abcdef"}),
    [](const auto& info) { return std::string(info.param.name); });

// The value is the percentage within one stage, as the engine reports it; bar is the position
// expected over both stages, from 0 to 100.
struct ProgressCase {
    const char* name;
    int type, value, bar;
    std::wstring text;
};

class ProgressTest : public UpgradeWindowFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressTest, downloadFillsTheFirstHalfAndInstallTheSecond)
{
    Open();
    Event(GetParam().type, GetParam().value);
    const dxProgressCtrl* bar = Wnd().Progress().Bar();
    EXPECT_EQ(bar->Pos(), GetParam().bar);
    EXPECT_EQ(Wnd().Progress().Status()->Text(), GetParam().text);
    // The painted bar: filled up to its position, the track after it.
    const dxBitmap& shown = dxUser::Window(hwnd)->content;
    const dxRect& r = bar->Rect();
    const int y = (r.top + r.bottom) / 2;
    // The x at which the filled part ends, worked out from the position as a share of the bar's
    // width. Samples 5 pixels to either side avoid the edge itself.
    const int filledEnd = r.left + r.Width() * GetParam().bar / 100;
    EXPECT_GT(dxPixelB(shown.At(filledEnd - 5, y)), 200);
    EXPECT_LT(dxPixelR(shown.At(filledEnd - 5, y)), 80);
    // A full bar has no track left, and a sample 5 pixels further on would lie outside it.
    if (GetParam().bar < 100) {
        EXPECT_GT(dxPixelR(shown.At(filledEnd + 5, y)), 200);
    }
}

// Download reports count half, so 60 gives 30; install reports count half on top of 50, so 60
// gives 50 + 30 = 80. The text repeats the bar's position and not the engine's own percentage.
INSTANTIATE_TEST_SUITE_P(
    Events, ProgressTest,
    ::testing::Values(ProgressCase{"download60", 4, 60, 30, L"正在下载更新，已完成30%"},
                      ProgressCase{"download100", 4, 100, 50, L"正在下载更新，已完成50%"},
                      ProgressCase{"install60", 5, 60, 80, L"正在安装更新，已完成80%"},
                      ProgressCase{"install100", 5, 100, 100, L"正在安装更新，已完成100%"}),
    [](const auto& info) { return std::string(info.param.name); });

// A null call means that the event must start neither a download nor an install.
struct ActionCase {
    const char* name;
    int type, value;
    bool closes;
    const char* call; // the engine call it makes, if any
};

class EventActionTest : public UpgradeWindowFixture, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(EventActionTest, engineEventsCloseTheWindowOrStartTheNextStage)
{
    Open();
    Event(GetParam().type, GetParam().value);
    EXPECT_EQ(!dxUser::IsWindow(hwnd), GetParam().closes);
    if (GetParam().call) {
        EXPECT_EQ(engine.Count(GetParam().call), 1);
    }
    // Summing both calls also catches a wrong stage started beside the expected one.
    EXPECT_EQ(engine.Count("Download 3") + engine.Count("Install"), GetParam().call ? 1 : 0);
    if (GetParam().closes) {
        dxMSG msg;
        // GetMessage gives false when it takes the quit message, so closing the window also ends
        // the program's message loop.
        EXPECT_FALSE(dxUser::GetMessage(msg)); // the loop's quit
    }
}

// For type 0 the value says whether there is an update, while for 6 and 7 a value of 0 means
// success. A finished download leads on to the install, but a finished install closes the window
// whether it worked or not. Types 1 and 3 neither close it nor start a stage.
INSTANTIATE_TEST_SUITE_P(Events, EventActionTest,
                         ::testing::Values(ActionCase{"noUpdate", 0, 0, true, nullptr},
                                           ActionCase{"update", 0, 1, false, "Download 3"},
                                           ActionCase{"downloaded", 6, 0, false, "Install"},
                                           ActionCase{"downloadFailed", 6, 1, true, nullptr},
                                           ActionCase{"installed", 7, 0, true, nullptr},
                                           ActionCase{"installFailed", 7, 1, true, nullptr},
                                           ActionCase{"version", 1, 0, false, nullptr},
                                           ActionCase{"unzip", 3, 0, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeWindowTest, anErrorShowsTheFailurePageWhoseButtonsRetryAndClose)
{
    Open();
    Event(8, 3);
    dxTabControl* tabs = Wnd().Tabs();
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    const dxLabel* failed = labelAt(Wnd(), 10, 211);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->Id(), 1102);
    EXPECT_EQ(failed->Text(), L"Orvan升级失败。");
    EXPECT_TRUE(isOnPage(*tabs, failed));
    auto* retry = dynamic_cast<dxButton*>(Wnd().FindControl(1014));
    auto* close = dynamic_cast<dxButton*>(Wnd().FindControl(1015));
    ASSERT_TRUE(retry && close);
    EXPECT_EQ(retry->Text(), L"重试");
    EXPECT_EQ(close->Text(), L"关闭");
    EXPECT_TRUE(isOnPage(*tabs, retry) && isOnPage(*tabs, close));

    // Retry goes back to the progress page and asks the engine for the upgrade type again. The
    // count of 1 is this click's alone, as opening the window does not ask.
    ClickControl(retry);
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_EQ(engine.Count("GetUpgradeType"), 1);

    // The retry has left the failure page, so another error is needed to bring its close button
    // back.
    Event(8, 0);
    ClickControl(close);
    EXPECT_EQ(engine.Count("Cancel"), 1);
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    EXPECT_EQ(app->Window(), nullptr);
}

// The window manager's close (what the surface turns it into) is the user's
// cancel: the engine stops and its workers end before the window goes; the
// window's own close at the end of a run cancels nothing.
TEST_F(UpgradeWindowTest, theWindowManagersCloseCancelsTheRunBeforeTheWindowGoes)
{
    Open();
    Event(6, 0); // downloaded: the install runs
    ASSERT_EQ(engine.Count("Install"), 1);
    // Posted and not sent, so the close goes through the same queue as the engine's events and
    // takes effect in the pump.
    dxUser::PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    dxUser::PumpPending();
    EXPECT_EQ(engine.Count("Cancel"), 1);
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    EXPECT_EQ(engine.Playing(), 0);
}

TEST_F(UpgradeWindowTest, theWindowsOwnCloseCancelsNothing)
{
    Open();
    // The engine has finished by itself here, so the window closes without a Cancel.
    Event(7, 0); // installed
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    EXPECT_EQ(engine.Count("Cancel"), 0);
}

TEST_F(UpgradeWindowTest, minimiseHidesTheWindowAndATrayClickBringsItBack)
{
    Open();
    ClickControl(Wnd().FindControl(1001));
    // With a tray icon in place the window is both iconic and hidden, which leaves the icon as the
    // way back.
    EXPECT_FALSE(dxUser::IsWindowVisible(hwnd));
    EXPECT_TRUE(dxUser::IsIconic(hwnd));
    // The click has to be followed by a pump for the window to handle it; the window then returns
    // shown, restored and active.
    tray->Click();
    dxUser::PumpPending();
    EXPECT_TRUE(dxUser::IsWindowVisible(hwnd));
    EXPECT_FALSE(dxUser::IsIconic(hwnd));
    EXPECT_EQ(dxUser::GetActiveWindow(), hwnd);
}

// A desktop without a tray: the icon cannot be added.
class NoTray : public ITrayIcon {
public:
    // A false result tells the app that there is no icon to bring a hidden window back with.
    bool Add(dxHwnd, const std::wstring&, uint32_t, const dxBitmap*) override { return false; }
};

TEST_F(UpgradeWindowTest, withoutATrayMinimiseLeavesTheWindowWhereTheDesktopShowsIt)
{
    // Replaces the app from SetUp before any window exists. The fixture's tray pointer stays null
    // in this test, as the new factory does not set it.
    app = std::make_unique<UpgradeApp>(engine, OvupdSkin(), [] { return std::make_unique<NoTray>(); });
    Open();
    ClickControl(Wnd().FindControl(1001));
    // Iconic but still visible: hiding the window as well would leave the user no way to reach it.
    EXPECT_TRUE(dxUser::IsIconic(hwnd));
    EXPECT_TRUE(dxUser::IsWindowVisible(hwnd));
}

TEST_F(UpgradeWindowTest, theMinimiseButtonShowsItsTooltipAfterHalfASecond)
{
    Open();
    const dxControl* minimise = Wnd().FindControl(1001);
    const dxRect& r = minimise->Rect();
    // The move is handled with the clock at 1000 and the next pump runs at 1500, so exactly 500
    // milliseconds of resting pointer are enough for the tooltip.
    dxUser::MouseMove(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    dxUser::PumpPending();
    now += 500;
    dxUser::PumpPending();
    EXPECT_TRUE(dxUser::Window(hwnd)->tooltipActive);
    EXPECT_EQ(dxUser::Window(hwnd)->tooltipText, L"最小化");
}

} // namespace
} // namespace upgrade_window_test
