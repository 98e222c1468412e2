/*
 * Runs a tab control in a headless window and checks which tab is selected, where tabs and pages
 * lie, and what is painted. ShowTabs builds a skin in memory, hooks the log to the control and
 * then renders, and that first render makes the first selection. After it the tests select by call
 * or by click and compare the log, the rects and single pixels. The sleeper only records its
 * calls, so the paused steps of a page switch can be counted without waiting.
 */
#include "setup/dx/dxButton.h"
#include "setup/dx/dxTabControl.h"
#include "setup/dx/dxTabItem.h"
#include "setup/dx/tests/DxWindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tab_control_test {

namespace {

using dxtest::Stored;

// Records selection changes with what was laid out at the time.
struct SelectionLog {
    // Both vectors grow by one entry per notification, so equal positions describe the same
    // change.
    std::vector<int> selected;
    std::vector<bool> pageLaidOut;
    void OnSelChanged(dxControl* sender)
    {
        // The cast holds because ShowTabs registers this handler on the tab control and nowhere
        // else.
        auto* tabs = static_cast<dxTabControl*>(sender);
        selected.push_back(tabs->CurrentIndex());
        // A page with an empty rect has not been laid out yet when the notification arrives.
        pageLaidOut.push_back(!tabs->CurrentPage()->Rect().IsEmpty());
    }
};

// tabHeight gives the strip's thickness, 24, whether it lies on top or at the left. Along the
// strip a tab takes its own width of 80 on top, and its own height of 30 at the left.
std::string tabsLayout(const char* placement)
{
    return std::string(
               R"(<Window><Canvas><TabControl id="1" width="590" height="200" tabHeight="24" tabPlacement=")") +
           placement + R"(">
        <TabItem width="80" height="30" text="A"><Canvas style="page0"/></TabItem>
        <TabItem width="80" height="30" text="B"><Canvas style="page1"/></TabItem>
        <TabItem width="80" height="30" text="C"><Canvas style="page2"/></TabItem>
        </TabControl></Canvas></Window>)";
}

class TabControlTest : public DxWindowFixture {
protected:
    // Loads a tab layout, registers the log, then shows it (the first layout selects).
    void ShowTabs(const char* placement)
    {
        dxtest::Entries entries = dxtest::StandardEntries();
        // The layout names the styles page0 to page2 without defining them, so it is added to the
        // standard entries instead of replacing them.
        entries.push_back({"tabs", tabsLayout(placement)});
        const std::string zip = dxtest::Zip(entries);
        ASSERT_TRUE(dxSkin::Instance().Open(zip.data(), zip.size()));
        window = std::make_unique<dxWindowBase>();
        ASSERT_TRUE(dxSkin::Instance().LoadLayout(*window, "tabs"));
        tabs = Find<dxTabControl>(1);
        // This has to come before the render below, or the first selection would be missing from
        // the log.
        tabs->RegisterHandler(dxNotifySelChanged, &log, &SelectionLog::OnSelChanged);
        host = std::make_unique<HeadlessHost>(*window, 600, 220, &text);
        window->AttachHost(host.get());
        // Stores the number of frames painted so far with each pause, which ties a pause to the
        // frame before it.
        window->SetSleeper([this](int ms) {
            pauses.push_back({ms, static_cast<int>(host->updates.size())});
        });
        host->Render();
    }
    // The point lies inside the 590 by 200 control and clear of a 24-pixel strip on any of its
    // sides.
    uint32_t PagePixel() const { return Pixel(300, 150); }

    // Null until ShowTabs has loaded the layout.
    dxTabControl* tabs = nullptr;
    SelectionLog log;
    // Each pause: its length and how many frames were painted before it.
    std::vector<std::pair<int, int>> pauses;
};

TEST_F(TabControlTest, theFirstLayoutSelectsTabZeroBeforeLayingOutThePage)
{
    ShowTabs("top");
    EXPECT_EQ(log.selected, std::vector<int>{0});
    // The handler runs before the page has a rect, yet the page is painted by the end of the same
    // render, as the pixel below shows.
    EXPECT_EQ(log.pageLaidOut, std::vector<bool>{false});
    EXPECT_TRUE(tabs->Tab(0)->HasState(dxStateChecked));
    EXPECT_EQ(PagePixel(), Stored(dxtest::kPage[0]));
}

TEST_F(TabControlTest, selectingATabChecksItAndNotifiesOnce)
{
    ShowTabs("top");
    // Select returns the index that was current before the call, so the calls below that change
    // nothing return 1.
    EXPECT_EQ(tabs->Select(1), 0);
    EXPECT_EQ(log.selected, (std::vector<int>{0, 1}));
    EXPECT_TRUE(tabs->Tab(1)->HasState(dxStateChecked));
    EXPECT_FALSE(tabs->Tab(0)->HasState(dxStateChecked));
    // The current index and indexes out of range change nothing.
    EXPECT_EQ(tabs->Select(1), 1);
    // With three tabs, 3 is the first index past the end.
    EXPECT_EQ(tabs->Select(3), 1);
    EXPECT_EQ(tabs->Select(-1), 1);
    EXPECT_EQ(log.selected.size(), 2u);
    host->Render();
    EXPECT_EQ(PagePixel(), Stored(dxtest::kPage[1]));
    // A switch made by Select takes no paused steps, unlike the click in the next test.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(TabControlTest, clickingARenderedTabSwitchesThePageInPausedSteps)
{
    ShowTabs("top");
    const dxRect third = tabs->Tab(2)->Rect();
    // Two tabs of 80 come first, so the third runs from 160 to 240, and its height is the strip's
    // 24 instead of the item's 30.
    ASSERT_EQ(third, (dxRect{160, 0, 240, 24}));
    // The checked tab shows its down face, the others their up face.
    EXPECT_EQ(Pixel(CenterX(tabs->Tab(0)->Rect()), 12), Stored(dxtest::kDown));
    EXPECT_EQ(Pixel(CenterX(third), 12), Stored(dxtest::kUp));
    Click(CenterX(third), CenterY(third));
    EXPECT_EQ(log.selected, (std::vector<int>{0, 2}));
    EXPECT_EQ(PagePixel(), Stored(dxtest::kPage[2]));
    // 590 wide: steps of 300, 150, 75, 37, 18, 9, 4 — six paused frames and a last one.
    EXPECT_EQ(pauses,
              (std::vector<std::pair<int, int>>{{15, 1}, {15, 2}, {15, 3}, {15, 4}, {15, 5}, {15, 6}}));
    // No pause follows the last frame, so there is one frame more than there are pauses.
    ASSERT_EQ(host->updates.size(), 7u);
    // The new page covers this point in the first frame already, and no later frame uncovers it.
    for (const dxBitmap& frame : host->updates)
        EXPECT_EQ(frame.At(300, 150), Stored(dxtest::kPage[2]));
}

TEST_F(TabControlTest, tabsAtTheLeftStackDownwards)
{
    ShowTabs("left");
    // The second tab starts below the first one's 30 pixels, and the page begins where the
    // 24-pixel strip ends.
    EXPECT_EQ(tabs->Tab(1)->Rect(), (dxRect{0, 30, 24, 60}));
    EXPECT_EQ(tabs->CurrentPage()->Rect(), (dxRect{24, 0, 590, 200}));
    // This is the centre of the second tab's rect. At the left even a click switches without
    // pauses.
    Click(12, 45);
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_TRUE(pauses.empty());
}

class TabPlacementTest : public TabControlTest, public ::testing::WithParamInterface<const char*> {};

// The selection itself still takes place for these placements; it is the page that keeps an empty
// rect and so leaves no pixel of its colour.
TEST_P(TabPlacementTest, aStripOnTheRightOrAtTheBottomShowsNoPage)
{
    ShowTabs(GetParam());
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_TRUE(tabs->CurrentPage()->Rect().IsEmpty());
    EXPECT_NE(PagePixel(), Stored(dxtest::kPage[0]));
}

INSTANTIATE_TEST_SUITE_P(Placements, TabPlacementTest, ::testing::Values("right", "bottom"));

TEST_F(TabControlTest, controlsOnAPageAnswerOnlyWhileItsTabIsSelected)
{
    ShowStandard();
    // The click on the tab may pause between steps, and an empty sleeper lets it run straight
    // through.
    window->SetSleeper([](int) {});
    auto* tabs = Find<dxTabControl>(1010);
    auto* test = Find<dxButton>(2001);
    int clicks = 0;
    struct Counter {
        int* n;
        void On(dxControl*) { ++*n; }
    } counter{&clicks};
    test->RegisterHandler(dxNotifyClick, &counter, &Counter::On);
    // The point lies in the button's later rect, 28 to 118 across and 142 to 168 down, so the same
    // click first misses and then hits.
    Click(60, 150); // where the button will be
    EXPECT_EQ(clicks, 0);
    const dxRect tab = tabs->Tab(1)->Rect();
    Click(CenterX(tab), CenterY(tab));
    ASSERT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(test->Rect(), (dxRect{28, 142, 118, 168}));
    Click(60, 150);
    EXPECT_EQ(clicks, 1);
}

} // namespace

} // namespace tab_control_test
