// The capture's region picker: drawing, moving and resizing within bounds.
#include "client/framework/CaptureRegion.h"

#include <gtest/gtest.h>

#include <vector>

namespace capture_region_test {

namespace {

// The region lies well inside the bounds, with its left and top sides at 100 and its right and
// bottom sides at 200 and 150, so it has room to grow or move in each direction.
const QRect kBounds(0, 0, 400, 300);
const QRect kRegion(100, 100, 100, 50);

struct DragCase {
    const char* name;
    QPoint from;
    QPoint to;
    QRect result;
};

class CaptureRegionDragTest : public ::testing::TestWithParam<DragCase> {};

// Each drag starts from the region kRegion, drawn first.
TEST_P(CaptureRegionDragTest, dragGivesTheRegion)
{
    const DragCase& c = GetParam();
    CaptureRegion region;
    region.setBounds(kBounds);
    region.press(kRegion.topLeft());
    // The release point is one past the last pixel: a drag from (100, 100) to (200, 150) gives 100
    // by 50. QRect's bottomRight() is (199, 149) and would give a region one pixel smaller each
    // way.
    region.release(kRegion.topLeft() + QPoint(kRegion.width(), kRegion.height()));
    ASSERT_EQ(kRegion, region.rect());

    // Where the press lands decides what the drag does: outside draws a new region, inside moves
    // the old one, on a side or corner resizes it.
    region.press(c.from);
    EXPECT_TRUE(region.dragging());
    region.drag(c.to);
    region.release(c.to);
    EXPECT_FALSE(region.dragging());
    EXPECT_EQ(c.result, region.rect());
}

// Resizing goes by the distance dragged, not by the pointer's position: from (101, 99) to (91, 79)
// is (-10, -20), which takes the corner from (100, 100) to (90, 80). A move stops with its size
// kept, at x = 400 - 100 and y = 300 - 50. A left side dragged by 150 lands at 250, past the right
// side at 200, and the region becomes 200 to 250. One pixel sideways has no height and leaves no
// region.
INSTANTIATE_TEST_SUITE_P(
    CaptureRegionTest, CaptureRegionDragTest,
    ::testing::Values(
        DragCase{"drawUpAndLeft", {50, 40}, {10, 20}, QRect(10, 20, 40, 20)},
        DragCase{"drawPastTheBoundsStopsAtThem", {300, 200}, {500, -9}, QRect(300, 0, 100, 200)},
        DragCase{"clickOutsideDropsTheRegion", {20, 20}, {21, 20}, QRect()},
        DragCase{"moveInside", {150, 120}, {170, 100}, QRect(120, 80, 100, 50)},
        DragCase{"moveStopsAtTheBounds", {150, 120}, {500, 500}, QRect(300, 250, 100, 50)},
        DragCase{"resizeRightEdge", {200, 125}, {260, 10}, QRect(100, 100, 160, 50)},
        DragCase{"resizeTopLeftCorner", {101, 99}, {91, 79}, QRect(90, 80, 110, 70)},
        DragCase{"resizePastTheOppositeSideTurnsOver", {100, 125}, {250, 125}, QRect(200, 100, 50, 50)},
        DragCase{"resizeBottomEdgeWithinBounds", {150, 150}, {150, 900}, QRect(100, 100, 100, 200)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureRegionTest, partsUnderThePoint)
{
    CaptureRegion region;
    region.setBounds(kBounds);
    // Without a region, even a point inside the bounds counts as outside.
    EXPECT_EQ(CaptureRegion::Outside, region.partAt(QPoint(150, 120)));
    region.press(QPoint(100, 100));
    region.release(QPoint(200, 150));
    // A side reaches a little way to both sides of its line: 3 pixels off still counts, 5 pixels
    // off does not. Corners are two edge flags combined, and the parts share one int range with
    // them, so a single table can hold both.
    const std::vector<std::pair<QPoint, int>> cases = {{{150, 120}, CaptureRegion::Inside},
                                                       {{97, 120}, WndEdges::Left},
                                                       {{203, 120}, WndEdges::Right},
                                                       {{150, 98}, WndEdges::Top},
                                                       {{150, 152}, WndEdges::Bottom},
                                                       {{99, 101}, WndEdges::Top | WndEdges::Left},
                                                       {{201, 99}, WndEdges::Top | WndEdges::Right},
                                                       {{100, 150}, WndEdges::Bottom | WndEdges::Left},
                                                       {{200, 150}, WndEdges::Bottom | WndEdges::Right},
                                                       {{90, 120}, CaptureRegion::Outside},
                                                       {{150, 160}, CaptureRegion::Outside},
                                                       {{205, 120}, CaptureRegion::Outside}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, region.partAt(c.first)) << c.first.x() << "," << c.first.y();
    region.clear();
    EXPECT_TRUE(region.isEmpty());
}

} // namespace

} // namespace capture_region_test
