/*
 * Checks the arithmetic behind resizing a window by its frame: which edges a cursor position
 * grabs, which cursor shape belongs to them, and which rectangle results from a drag. The two
 * tables share one fixed frame and call plain functions, so no window is created. Edges are flags
 * joined with |, and a corner is two of them.
 */
#include "client/framework/WndEdges.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

namespace wnd_edges_test {

namespace {

using namespace WndEdges;

// Left 100, top 100, right 299, bottom 249.
const QRect kFrame(100, 100, 200, 150);

struct HitCase {
    const char* name;
    QPoint cursor;
    int edges;
    Qt::CursorShape cursorShape;
};

class HitTestTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTestTest, edgesWithinSixPixelsAreGrabbed)
{
    // The distance of 6 is exclusive. With the left edge at 100, x = 105 is 5 away and grabs it,
    // while 106 is 6 away and does not. It also reaches outside the frame: x = 95 still grabs the
    // left edge.
    EXPECT_EQ(GetParam().edges, hitTest(kFrame, GetParam().cursor, 6));
    // Uses the expected edges, not the result of hitTest, so the two functions are checked
    // separately.
    EXPECT_EQ(GetParam().cursorShape, cursorFor(GetParam().edges));
}

INSTANTIATE_TEST_SUITE_P(
    WndEdgesTest, HitTestTest,
    ::testing::Values(HitCase{"topLeft", {105, 105}, Top | Left, Qt::SizeFDiagCursor},
                      HitCase{"topSixFromLeft", {106, 100}, Top, Qt::SizeVerCursor},
                      HitCase{"topRight", {294, 104}, Top | Right, Qt::SizeBDiagCursor},
                      HitCase{"bottomLeft", {100, 249}, Bottom | Left, Qt::SizeBDiagCursor},
                      HitCase{"bottomRight", {299, 249}, Bottom | Right, Qt::SizeFDiagCursor},
                      HitCase{"bottom", {200, 244}, Bottom, Qt::SizeVerCursor},
                      HitCase{"left", {95, 180}, Left, Qt::SizeHorCursor},
                      HitCase{"rightJustOutside", {300, 180}, Right, Qt::SizeHorCursor},
                      HitCase{"inside", {200, 180}, None, Qt::ArrowCursor},
                      HitCase{"sixInside", {106, 106}, None, Qt::ArrowCursor}),
    [](const auto& info) { return std::string(info.param.name); });

// One drag from the fixed frame. The grabbed edge takes the mouse coordinate on its own axis; the
// other coordinate has no effect.
struct ResizeCase {
    const char* name;
    int edges;
    QPoint mouse;
    QSize minimum;
    QSize maximum;
    QRect result;
};

class ResizedTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizedTest, grabbedEdgesFollowTheMouseWithinTheSizeLimits)
{
    const ResizeCase& c = GetParam();
    // For example, topDown moves the top from 100 to 120, which leaves rows 120 to 249, a height
    // of 130. With a minimum height of 150 the same drag is refused and the frame comes back
    // unchanged, not shrunk part of the way.
    EXPECT_EQ(c.result, resized(kFrame, c.edges, c.mouse, c.minimum, c.maximum));
}

const QSize kNoMin(0, 0);
// Qt's own upper limit for a widget's size, so it never restricts these drags.
const QSize kNoMax(16777215, 16777215);

INSTANTIATE_TEST_SUITE_P(
    WndEdgesTest, ResizedTest,
    ::testing::Values(
        ResizeCase{"topDown", Top, {150, 120}, kNoMin, kNoMax, QRect(QPoint(100, 120), QPoint(299, 249))},
        ResizeCase{"topDownAtMinimum", Top, {150, 120}, {0, 150}, kNoMax, kFrame},
        ResizeCase{
            "topUpAtMinimum", Top, {150, 80}, {0, 150}, kNoMax, QRect(QPoint(100, 80), QPoint(299, 249))},
        ResizeCase{"topUpAtMaximum", Top, {150, 80}, kNoMin, {400, 150}, kFrame},
        ResizeCase{"bottomUpAtMinimum", Bottom, {150, 230}, {0, 150}, kNoMax, kFrame},
        ResizeCase{"bottomDownAtMaximum", Bottom, {150, 270}, kNoMin, {400, 150}, kFrame},
        ResizeCase{"leftInAtMinimum", Left, {120, 150}, {200, 0}, kNoMax, kFrame},
        ResizeCase{"rightOutAtMaximum", Right, {320, 150}, kNoMin, {200, 400}, kFrame},
        ResizeCase{"rightOut", Right, {320, 150}, kNoMin, kNoMax, QRect(QPoint(100, 100), QPoint(320, 249))},
        ResizeCase{
            "topLeftCorner", Top | Left, {90, 95}, kNoMin, kNoMax, QRect(QPoint(90, 95), QPoint(299, 249))}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace wnd_edges_test
