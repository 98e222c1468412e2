/*
 * Exercises layout windows through dxUser, from creation and painting to input, tooltips,
 * resizing, threads and destruction. A test opens a skin first, creates a window from one of its
 * layouts, queues input and lets PumpPending handle it. It then reads what the native window
 * holds: content, region, tooltip, capture and drag count. Time moves only when a test advances
 * the fixture's clock, so delays are checked to the millisecond.
 */
#include "setup/dx/dxButton.h"
#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/tests/NativeFixture.h"

#include <thread>

namespace window_test {
namespace {

using namespace dxtest;

namespace {

using Wnd = LayoutWindow<dxWindowImpl>;

// A layered layout whose background is a soft 8-pixel margin around a fully
// transparent face, so the face only becomes opaque through the alpha repair.
Entries holeSkin(const std::string& windowAttributes)
{
    const std::string picture = Png(24, 24, [](int x, int y) {
        // The distance to the nearest edge of the 24-pixel picture. The pixel (3, 12) has distance
        // 3 and gets alpha 10 + 3 * 8 = 34; from distance 8 on the picture is fully transparent.
        const int d = std::min(std::min(x, y), std::min(23 - x, 23 - y));
        return d >= 8 ? Rgba{0, 0, 0, 0} : Rgba{0, 0, 0, static_cast<uint8_t>(10 + d * 8)};
    });
    // The scale grid of 8 matches the margin, so the margin keeps its width when the picture is
    // stretched to 120 by 80.
    return {{"img/hole.png", picture},
            {"hole_bkgnd", "<Style><Config type=\"Background\"><Prop img=\"img/hole.png\" "
                           "scaleGrid=\"8,8,8,8\"/></Config></Style>"},
            {"hole", "<Window initSize=\"120,80\" style=\"hole_bkgnd\" " + windowAttributes +
                         "><Canvas><Button id=\"7\" x=\"20\" y=\"20\" width=\"40\" height=\"20\" "
                         "text=\"Go\"/></Canvas></Window>"}};
}

struct Counter {
    void OnClick(dxControl*) { ++clicks; }
    int clicks = 0;
};

} // namespace

class WindowTest : public NativeFixture {
protected:
    // Creates a visible window from the layout and lets it paint.
    std::unique_ptr<Wnd> Show(const char* layout)
    {
        auto wnd = std::make_unique<Wnd>(layout, &text);
        // The empty rect leaves the size to the layout. ASSERT_TRUE cannot stand here, because it
        // returns without a value and this function returns a window.
        EXPECT_TRUE(wnd->Create(0, nullptr, L"test", dxRect{}, WS_VISIBLE | WS_POPUP, 0));
        // Handles the queued paint, so the content can be read as soon as Show returns.
        dxUser::PumpPending();
        return wnd;
    }
    // Looked up by handle, so the pointer is good only while the window exists.
    dxNativeWindow* Native(const Wnd& wnd) { return dxUser::Window(wnd.GetHwnd()); }
};

// A pixel of the 120 by 80 window and the alpha expected there after the repair.
struct RepairCase {
    const char* name;
    int x, y;
    uint8_t alpha;
};

class AlphaRepairTest : public WindowTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(AlphaRepairTest, contentInsideTheShadowBecomesOpaqueWhileTheMarginKeepsItsAlpha)
{
    // The shadow rect equals the picture's margin, which leaves 8 to 111 across and 8 to 71 down
    // as the inside to be made opaque.
    OpenSkin(holeSkin("layered=\"1\" shadowRect=\"8,8,8,8\""));
    auto wnd = Show("hole");
    const dxNativeWindow* native = Native(*wnd);
    // Showing the window hands over its content exactly once.
    ASSERT_EQ(native->contentUpdates, 1);
    ASSERT_EQ(native->content.width, 120);
    ASSERT_EQ(native->content.height, 80);
    const RepairCase c = GetParam();
    EXPECT_EQ(dxPixelA(native->content.At(c.x, c.y)), c.alpha);
    // The repair is in the back buffer as well, not just in the content the native window
    // received.
    EXPECT_EQ(wnd->BackBuffer()->At(c.x, c.y), native->content.At(c.x, c.y));
}

// Margin values follow from the distance to the nearest edge: (3, 40) gives 34, and (112, 40) lies
// 7 from the right and gives 66. Inside, the picture's alpha of 0 has to become 255. The points on
// both sides of the border, such as (7, 7) and (8, 8), catch an offset of one pixel.
INSTANTIATE_TEST_SUITE_P(
    Pixels, AlphaRepairTest,
    ::testing::Values(RepairCase{"outerCorner", 0, 0, 10}, RepairCase{"leftMargin", 3, 40, 34},
                      RepairCase{"innerMarginEdge", 7, 7, 66}, RepairCase{"firstInside", 8, 8, 255},
                      RepairCase{"face", 60, 60, 255}, RepairCase{"lastInside", 111, 71, 255},
                      RepairCase{"rightMargin", 112, 40, 66}, RepairCase{"bottomCorner", 119, 79, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, aWindowThatIsNotLayeredIsNeverPainted)
{
    // The same skin as above, but without the layered attribute.
    OpenSkin(holeSkin("shadowRect=\"8,8,8,8\""));
    auto wnd = Show("hole");
    dxUser::InvalidateRect(wnd->GetHwnd());
    EXPECT_EQ(dxUser::PumpPending(), 1); // one paint, validated, no more
    EXPECT_EQ(Native(*wnd)->contentUpdates, 0);
    EXPECT_EQ(wnd->BackBuffer(), nullptr);
    EXPECT_FALSE(dxUser::GetExStyle(wnd->GetHwnd()) & WS_EX_LAYERED);
}

// A window attribute and whether it should give the window a region.
struct CornerCase {
    const char* name;
    const char* attribute;
    bool region;
};

class RoundCornerTest : public WindowTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(RoundCornerTest, onlyTwoNonZeroCornerSizesGiveARoundedRegion)
{
    OpenSkin(holeSkin(std::string("layered=\"1\" ") + GetParam().attribute));
    auto wnd = Show("hole");
    const dxNativeWindow* native = Native(*wnd);
    ASSERT_EQ(native->hasRegion, GetParam().region);
    EXPECT_EQ(wnd->RoundCorner()[0] != 0 && wnd->RoundCorner()[1] != 0, GetParam().region);
    if (GetParam().region) {
        // The region reaches one pixel beyond the 120 by 80 window on the right and at the bottom,
        // while the corner sizes arrive as written in the layout.
        EXPECT_EQ(native->region, (dxRect{0, 0, 121, 81}));
        EXPECT_EQ(native->regionCornerW, 6);
        EXPECT_EQ(native->regionCornerH, 4);
    }
    EXPECT_EQ(native->Width(), 120);
}

INSTANTIATE_TEST_SUITE_P(Attributes, RoundCornerTest,
                         ::testing::Values(CornerCase{"both", "roundCorner=\"6,4\"", true},
                                           CornerCase{"zeroWidth", "roundCorner=\"0,6\"", false},
                                           CornerCase{"zeroHeight", "roundCorner=\"6,0\"", false},
                                           CornerCase{"absent", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, createdWindowTakesTheLayoutSizeCentredInTheWorkArea)
{
    OpenSkin();
    auto wnd = Show("main_wnd");
    // The size is 400 by 300 around the point (640, 400), the centre of the work area.
    EXPECT_EQ(dxUser::GetWindowRect(wnd->GetHwnd()), (dxRect{440, 250, 840, 550}));
    EXPECT_TRUE(dxUser::GetExStyle(wnd->GetHwnd()) & WS_EX_LAYERED);
    EXPECT_TRUE(dxUser::IsClassRegistered("DXWindow"));
    // The window reports its surface as client area, so a drag has to be started by the press
    // itself, as the next test checks.
    EXPECT_EQ(dxUser::SendMessage(wnd->GetHwnd(), WM_NCHITTEST), HTCLIENT);
}

TEST_F(WindowTest, clickingTheRenderedButtonNotifiesAndThePressStartsTheDrag)
{
    OpenSkin();
    auto wnd = Show("main_wnd");
    Counter counter;
    auto* button = dynamic_cast<dxButton*>(wnd->FindControl(1001));
    ASSERT_NE(button, nullptr);
    button->RegisterHandler(dxNotifyClick, &counter, &Counter::OnClick);
    const dxHwnd hwnd = wnd->GetHwnd();
    const dxNativeWindow* native = Native(*wnd);
    // Read before the pointer arrives, so it is the button's colour at rest.
    const uint32_t before = native->content.At(CX(button), CY(button));

    dxUser::MouseMove(hwnd, CX(button), CY(button));
    dxUser::MouseDown(hwnd, CX(button), CY(button));
    dxUser::PumpPending();
    EXPECT_TRUE(button->HasState(dxStatePressed));
    // The one press both presses the button and starts a drag; without movement before the release
    // it still ends as a click.
    EXPECT_EQ(native->dragStarts, 1);
    EXPECT_NE(native->content.At(CX(button), CY(button)), before); // drawn pressed
    dxUser::MouseUp(hwnd, CX(button), CY(button));
    dxUser::PumpPending();
    EXPECT_EQ(counter.clicks, 1);

    // A press that is dragged moves the window and clicks nothing.
    const dxRect start = dxUser::GetWindowRect(hwnd);
    dxUser::MouseDown(hwnd, CX(button), CY(button));
    dxUser::PumpPending();
    dxUser::MouseMove(hwnd, CX(button) + 80, CY(button) + 30);
    // The window has followed the pointer by 80 and 30, so in client coordinates the release is at
    // the button's centre again.
    dxUser::MouseUp(hwnd, CX(button), CY(button));
    dxUser::PumpPending();
    EXPECT_EQ(dxUser::GetWindowRect(hwnd).left, start.left + 80);
    EXPECT_EQ(dxUser::GetWindowRect(hwnd).top, start.top + 30);
    EXPECT_EQ(counter.clicks, 1);
    // The end of the drag must also give up the mouse capture.
    EXPECT_FALSE(native->captured);
}

TEST_F(WindowTest, tooltipShowsAfterFiveHundredMillisecondsAtRestAndPressHidesIt)
{
    OpenSkin();
    auto wnd = Show("main_wnd");
    const dxHwnd hwnd = wnd->GetHwnd();
    const dxNativeWindow* native = Native(*wnd);
    const dxControl* apply = wnd->FindControl(1001);  // tooltip "Apply"
    const dxControl* cancel = wnd->FindControl(1002); // no tooltip

    dxUser::MouseMove(hwnd, CX(apply), CY(apply));
    // The move is handled before the clock advances, so the 500 milliseconds count from this
    // moment.
    dxUser::PumpPending();
    now += 499;
    dxUser::PumpPending();
    EXPECT_FALSE(native->tooltipActive);
    // Reaches 500 exactly; the step before stopped one millisecond short.
    now += 1;
    dxUser::PumpPending();
    EXPECT_TRUE(native->tooltipActive);
    EXPECT_EQ(native->tooltipText, L"Apply");
    EXPECT_EQ(native->tooltipMaxWidth, 200);

    dxUser::MouseDown(hwnd, CX(apply), CY(apply));
    dxUser::PumpPending();
    EXPECT_FALSE(native->tooltipActive);
    dxUser::MouseUp(hwnd, CX(apply), CY(apply));

    dxUser::MouseMove(hwnd, CX(cancel), CY(cancel));
    dxUser::PumpPending();
    now += 500;
    dxUser::PumpPending();
    // A deadline of -1 shows that the hover did fire, so the tooltip is absent because the control
    // has none and not because the wait was too short.
    EXPECT_EQ(native->hoverDeadline, -1); // the hover came
    EXPECT_FALSE(native->tooltipActive);
}

TEST_F(WindowTest, resizingLaysOutAgainOnlyAfterTheBackBufferIsDropped)
{
    OpenSkin();
    auto wnd = Show("main_wnd");
    const dxHwnd hwnd = wnd->GetHwnd();
    const dxRect cancel = wnd->FindControl(1002)->Rect();
    const dxRect r = dxUser::GetWindowRect(hwnd);
    dxUser::SetWindowPos(hwnd, dxRect{r.left, r.top, r.right + 100, r.bottom});
    dxUser::PumpPending();
    // A resize and a paint alone keep the old positions and the 400-pixel back buffer.
    EXPECT_EQ(wnd->FindControl(1002)->Rect(), cancel);
    EXPECT_EQ(wnd->BackBuffer()->width, 400);

    // Dropping the buffer makes the next paint lay out anew, and the invalidation brings that
    // paint about. CMainWnd::ShowCustomArea uses the same two calls.
    wnd->DropBackBuffer();
    dxUser::InvalidateRect(hwnd);
    dxUser::PumpPending();
    EXPECT_EQ(wnd->FindControl(1002)->Rect().left, cancel.left + 100);
    EXPECT_EQ(Native(*wnd)->content.width, 500);
}

// Answers one message meant for sending and one meant for posting, and passes everything else to
// the layout window.
class EchoWnd : public Wnd {
public:
    using Wnd::Wnd;
    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override
    {
        if (msg == WM_USER + 1) {
            handledOn = std::this_thread::get_id();
            // Gives the sender a result it can check: 41 comes back as 42.
            result = static_cast<intptr_t>(wp) + 1;
            return true;
        }
        if (msg == WM_USER + 2) {
            posted = static_cast<int>(wp);
            // Ends the test's message loop; 5 is the exit code it looks for afterwards.
            dxUser::PostQuitMessage(5);
            return true;
        }
        return Wnd::HandleMessage(msg, wp, lp, result);
    }
    std::thread::id handledOn;
    int posted = 0;
};

TEST_F(WindowTest, otherThreadsSendAndPostToTheWindowsThread)
{
    OpenSkin();
    EchoWnd wnd("main_wnd", &text);
    ASSERT_TRUE(wnd.Create(0, nullptr, L"test", dxRect{}, WS_VISIBLE | WS_POPUP, 0));
    const dxHwnd hwnd = wnd.GetHwnd();
    intptr_t sent = 0;
    std::thread worker([&] {
        // The worker waits here until the window's thread has handled the message, so that thread
        // must be running its loop meanwhile.
        sent = dxUser::SendMessage(hwnd, WM_USER + 1, 41);
        EXPECT_TRUE(dxUser::IsWindow(hwnd));
        // Sent after the first call has returned, so the quit cannot overtake it.
        dxUser::PostMessage(hwnd, WM_USER + 2, 7);
    });
    dxMSG msg;
    while (dxUser::GetMessage(msg))
        dxUser::DispatchMessage(msg);
    // The worker writes sent, so it is joined before the value is read.
    worker.join();
    // The message that ended the loop is still in msg and carries the exit code.
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(wnd.handledOn, std::this_thread::get_id());
    EXPECT_EQ(wnd.posted, 7);
    EXPECT_FALSE(dxUser::PostMessage(0x7fffffff, WM_USER));
}

TEST_F(WindowTest, destroyingTheObjectDestroysItsNativeWindow)
{
    OpenSkin();
    auto wnd = Show("main_wnd");
    const dxHwnd hwnd = wnd->GetHwnd();
    wnd.reset();
    EXPECT_FALSE(dxUser::IsWindow(hwnd));
    // No message for the destroyed window may be left in the queue.
    EXPECT_EQ(dxUser::PumpPending(), 0);
}

} // namespace
} // namespace window_test
