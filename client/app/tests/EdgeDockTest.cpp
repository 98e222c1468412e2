#include "client/app/EdgeDock.h"

#include <gtest/gtest.h>

#include <string>

namespace edge_dock_test {

namespace {

using EdgeDock::Edge;

const QRect kPrimary(0, 0, 1280, 800);
const QRect kRightOfPrimary(1280, 0, 1920, 1080);
const QRect kLeftOfPrimary(-1920, 0, 1920, 1080);
const QSize kWindow(300, 600);

struct DockCase {
    const char* name;
    int count;
    QRect windowScreen;
    int screen1X;
    int storedWidth;
    QPoint at;
    Edge edge;
    QPoint hidden; // where it slides out to (for an edge)
    QPoint shown;  // where it comes back to (for an edge)
};

class EdgeDockTest : public ::testing::TestWithParam<DockCase> {};

TEST_P(EdgeDockTest, findsTheEdgeAndTheSlideTargets)
{
    const DockCase& c = GetParam();
    EdgeDock::Screens screens;
    screens.count = c.count;
    screens.windowScreen = c.windowScreen;
    screens.screen1X = c.screen1X;
    screens.storedWidth = c.storedWidth;
    const QRect window(c.at, kWindow);
    EXPECT_EQ(c.edge, EdgeDock::edgeFor(window, screens));
    if (c.edge == EdgeDock::None)
        return;
    const QPoint hidden = EdgeDock::hiddenPos(c.edge, window, screens);
    EXPECT_EQ(c.hidden, hidden);
    // It comes back from where it hid.
    EXPECT_EQ(c.shown, EdgeDock::shownPos(c.edge, QRect(hidden, kWindow), screens));
}

INSTANTIATE_TEST_SUITE_P(
    EdgeDock, EdgeDockTest,
    ::testing::Values(
        // One screen 1280 wide, the desktop as wide.
        DockCase{"oneScreenLeftAtX1", 1, kPrimary, 0, 1280, {1, 100}, EdgeDock::Left, {-290, 100}, {-15, 100}},
        DockCase{"oneScreenFreeAtX2", 1, kPrimary, 0, 1280, {2, 100}, EdgeDock::None, {}, {}},
        DockCase{"oneScreenTopAboveY2", 1, kPrimary, 0, 1280, {400, 1}, EdgeDock::Top, {400, -590}, {400, -15}},
        DockCase{"oneScreenFreeAtY2", 1, kPrimary, 0, 1280, {400, 2}, EdgeDock::None, {}, {}},
        DockCase{"oneScreenLeftBeforeTop", 1, kPrimary, 0, 1280, {0, 0}, EdgeDock::Left, {-290, 0}, {-15, 0}},
        DockCase{"oneScreenRight", 1, kPrimary, 0, 1280, {981, 100}, EdgeDock::Right, {1270, 100}, {995, 100}},
        DockCase{"oneScreenRightBeforeTop", 1, kPrimary, 0, 1280, {981, 0}, EdgeDock::Right, {1270, 0}, {995, 0}},
        DockCase{"oneScreenFreeAtRightMinus2", 1, kPrimary, 0, 1280, {978, 100}, EdgeDock::None, {}, {}},
        // The desktop's width counts until the right side is measured.
        DockCase{"threeScreensRightOfTheDesktop", 3, QRect(2560, 0, 1280, 800), 1280, 3840, {3541, 100},
                 EdgeDock::Right, {3830, 100}, {3555, 100}},
        DockCase{"threeScreensInnerSideFree", 3, kPrimary, 1280, 3840, {981, 100}, EdgeDock::None, {}, {}},
        // Two screens, the second on the right: only the outer sides dock.
        DockCase{"rightOfPrimaryLeftDocks", 2, kPrimary, 1280, 3200, {1, 100}, EdgeDock::Left, {-290, 100},
                 {-15, 100}},
        DockCase{"rightOfPrimaryRightFree", 2, kPrimary, 1280, 3200, {981, 100}, EdgeDock::None, {}, {}},
        DockCase{"rightOfPrimaryRightAtTopDocksTop", 2, kPrimary, 1280, 3200, {981, 0}, EdgeDock::Top,
                 {981, -590}, {981, -15}},
        DockCase{"secondScreenRightDocks", 2, kRightOfPrimary, 1280, 3200, {2901, 100}, EdgeDock::Right,
                 {3190, 100}, {2915, 100}},
        DockCase{"secondScreenInnerLeftFree", 2, kRightOfPrimary, 1280, 3200, {1280, 100}, EdgeDock::None, {},
                 {}},
        // Two screens, the second on the left.
        DockCase{"leftOfPrimaryRightDocks", 2, kPrimary, -1920, 3200, {981, 100}, EdgeDock::Right, {1270, 100},
                 {995, 100}},
        DockCase{"leftOfPrimaryInnerLeftFree", 2, kPrimary, -1920, 3200, {1, 100}, EdgeDock::None, {}, {}},
        // On a screen left of x 0 the window must stand more than 2 beyond its side.
        DockCase{"secondScreenLeftBeyondDocks", 2, kLeftOfPrimary, -1920, 3200, {-1923, 100}, EdgeDock::Left,
                 {-2210, 100}, {-1935, 100}},
        DockCase{"secondScreenLeftAt2BeyondFree", 2, kLeftOfPrimary, -1920, 3200, {-1922, 100}, EdgeDock::None,
                 {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace edge_dock_test
