/*
 * Checks how a picture is cut into parts and drawn into a rectangle so that its margins keep their
 * size. Each case paints on a PaintRecorder, which notes the source and target of every picture
 * drawn, and compares the notes with the expected list in order. A null picture must leave that
 * list empty.
 */
#include "client/framework/ScaleGrid.h"
#include "testing/gui/PaintRecorder.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

namespace scale_grid_test {

namespace {

using ovtest::PaintRecorder;

// The four numbers of the grid are the left, top, right and bottom margin.
struct GridCase {
    const char* name;
    ScaleGrid grid;
    // Source and target of each picture drawn, in order.
    std::vector<PaintRecorder::Picture> expected;
};

class ScaleGridTest : public ::testing::TestWithParam<GridCase> {};

// A 60 x 50 picture into the rectangle from (10, 20) to (110, 100), Qt's
// inclusive edges: 100 and 80 between the edges.
TEST_P(ScaleGridTest, drawsTheCentreThenEachPartWhoseMarginsAreSet)
{
    QPixmap pixmap(60, 50);
    pixmap.fill(Qt::red);
    PaintRecorder device(QSize(400, 400));
    {
        // The inner block ends the painter before the recorded pictures are read.
        QPainter painter(&device);
        drawScaleGrid(&painter, pixmap, QRect(QPoint(10, 20), QPoint(110, 100)), GetParam().grid);
    }
    const auto& draws = device.pictures();
    // The loop below uses one index for both lists, so different lengths must stop the test here.
    ASSERT_EQ(GetParam().expected.size(), draws.size());
    for (size_t i = 0; i < draws.size(); ++i) {
        EXPECT_EQ(GetParam().expected[i].source, draws[i].source) << "part " << i;
        EXPECT_EQ(GetParam().expected[i].target, draws[i].target) << "part " << i;
    }
}

// In allFour the centre is 60 - 4 - 5 = 51 wide and 50 - 3 - 6 = 41 high in the picture, and 91 by
// 71 in the target. Corners keep their size, while edges stretch only along their length. With
// only a left margin, two parts remain.
INSTANTIATE_TEST_SUITE_P(
    ScaleGridTest, ScaleGridTest,
    ::testing::Values(GridCase{"noMargins", {0, 0, 0, 0}, {{{0, 0, 60, 50}, {10, 20, 100, 80}}}},
                      GridCase{"leftOnly",
                               {20, 0, 0, 0},
                               {{{20, 0, 40, 50}, {30, 20, 80, 80}}, {{0, 0, 20, 50}, {10, 20, 20, 80}}}},
                      GridCase{"allFour",
                               {4, 3, 5, 6},
                               {{{4, 3, 51, 41}, {14, 23, 91, 71}},  // centre
                                {{0, 0, 4, 3}, {10, 20, 4, 3}},      // top left
                                {{4, 0, 51, 3}, {14, 20, 91, 3}},    // top edge
                                {{55, 0, 5, 3}, {105, 20, 5, 3}},    // top right
                                {{55, 3, 5, 41}, {105, 23, 5, 71}},  // right edge
                                {{55, 44, 5, 6}, {105, 94, 5, 6}},   // bottom right
                                {{4, 44, 51, 6}, {14, 94, 91, 6}},   // bottom edge
                                {{0, 44, 4, 6}, {10, 94, 4, 6}},     // bottom left
                                {{0, 3, 4, 41}, {10, 23, 4, 71}}}}), // left edge
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScaleGridNullTest, aNullPictureDrawsNothing)
{
    PaintRecorder device(QSize(400, 400));
    {
        QPainter painter(&device);
        drawScaleGrid(&painter, QPixmap(), QRect(0, 0, 10, 10), ScaleGrid{1, 1, 1, 1});
    }
    EXPECT_TRUE(device.pictures().empty());
}

} // namespace

} // namespace scale_grid_test
