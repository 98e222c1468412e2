/*
 * Draws text through a dxDC into a small bitmap in memory and judges the result by the box around
 * the changed pixels, so no reference pictures are needed. The Draw helper selects font and
 * colour, draws and returns that box. It adds to the fixture's bitmap, so a test that draws twice
 * puts a new bitmap in between.
 */
#include "setup/dx/FreeTypeTextRenderer.h"
#include "setup/dx/dxDC.h"

#include <gtest/gtest.h>

#include <climits>

namespace text_renderer_test {

namespace {

// The bounding box of the pixels the text changed; empty when none.
dxRect ink(const dxBitmap& bitmap)
{
    // The limits start inside out, so the first inked pixel sets all four, and a left still at
    // INT_MAX means there was no ink.
    dxRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.At(x, y) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // Right and bottom are exclusive: a single pixel at (5, 7) gives the box 5, 7, 6,
                // 8.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.left == INT_MAX ? dxRect{} : box;
}

// Which edge of the ink lies where, in the rect (200 x 40 at 20, 30), give or take 3 pixels.
enum class Edge { Left, Center, Right };
// One format, the edge of the ink to measure and the bitmap x where it should lie; the centre of
// 20 to 220 is 120.
struct AlignCase {
    const char* name;
    unsigned format;
    Edge edge;
    int at;
};

// The TEST_F cases on this fixture run without a parameter and must not call GetParam.
class TextRendererTest : public ::testing::TestWithParam<AlignCase> {
protected:
    // The box covers the whole bitmap, so ink left by an earlier call would count as well.
    dxRect Draw(const std::wstring& text, const dxRect& rect, unsigned format,
                const dxFont& font = dxFont{"微软雅黑", 12, false})
    {
        dxDC dc(bitmap, &renderer);
        dc.SelectFont(&font);
        // Red is the low byte of the colour.
        dc.SetTextColor(0x000000FF);
        dc.DrawText(text, rect, format);
        return ink(bitmap);
    }

    FreeTypeTextRenderer renderer;
    // Googletest builds a new fixture for each test, so no ink carries over from one test to
    // another.
    dxBitmap bitmap{260, 120};
};

TEST_P(TextRendererTest, alignsSingleLineTextInItsRect)
{
    const std::wstring text = L"正在安装 Orvan";
    const int width = renderer.TextWidth(text, dxFont{"微软雅黑", 12, false});
    // Keeps the width comparison below from passing on a text that measured next to nothing.
    ASSERT_GT(width, 40);
    const dxRect box = Draw(text, dxRect{20, 30, 220, 70}, GetParam().format);
    ASSERT_FALSE(box.IsEmpty());
    const int x = GetParam().edge == Edge::Left    ? box.left
                  : GetParam().edge == Edge::Right ? box.right
                                                   : (box.left + box.right) / 2;
    EXPECT_NEAR(x, GetParam().at, 3);
    // The rect runs from 30 to 70, so vertically centred ink has its middle near 50.
    EXPECT_NEAR((box.top + box.bottom) / 2, 50, 4);
    // Ink and advance width differ a little, because glyphs have blank space at their sides.
    EXPECT_NEAR(box.Width(), width, 4);
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 220);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextRendererTest,
    ::testing::Values(AlignCase{"centred", dxDtSingleLine | dxDtCenter | dxDtVCenter, Edge::Center, 120},
                      AlignCase{"left", dxDtSingleLine | dxDtVCenter, Edge::Left, 20},
                      AlignCase{"right", dxDtSingleLine | dxDtRight | dxDtVCenter, Edge::Right, 220}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

TEST_F(TextRendererTest, drawsRedTextOnlyInsideTheRectAndTheClip)
{
    dxDC dc(bitmap, &renderer);
    const dxFont font{"微软雅黑", 12, false};
    dc.SelectFont(&font);
    dc.SetTextColor(0x000000FF);
    // The clip ends at 60, before the rect's right side at 100, so it limits the ink on the right
    // while the rect limits it on the other three sides.
    dc.SetClip(dxRect{0, 0, 60, 120});
    dc.DrawText(L"一段很长的文字一段很长的文字一段很长的文字", dxRect{10, 10, 100, 30}, dxDtSingleLine);
    const dxRect box = ink(bitmap);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 60);
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 30);
    for (uint32_t p : bitmap.pixels) {
        if (p) {
            // The two channels combined are zero only when both are, which must hold for the
            // softened edge pixels too.
            ASSERT_EQ(dxPixelG(p) | dxPixelB(p), 0) << std::hex << p;
        }
    }
}

TEST_F(TextRendererTest, wrapsAtTheRectsWidthWithWordBreaks)
{
    const dxRect single = Draw(L"第一行文字 第二行文字 第三行文字", dxRect{0, 0, 70, 120}, dxDtSingleLine);
    // Without a new bitmap the second box would include the first drawing.
    bitmap = dxBitmap(260, 120);
    const dxRect wrapped = Draw(L"第一行文字 第二行文字 第三行文字", dxRect{0, 0, 70, 120}, dxDtWordBreak);
    EXPECT_LT(single.Height(), 16);
    // One line stays under 16 pixels, so a height over 28 needs more than one.
    EXPECT_GT(wrapped.Height(), 2 * 14);
    EXPECT_LE(wrapped.right, 70);
}

TEST_F(TextRendererTest, underlinesTheLinkFont)
{
    const dxRect plain = Draw(L"link", dxRect{0, 0, 100, 30}, dxDtSingleLine | dxDtVCenter);
    bitmap = dxBitmap(260, 120);
    const dxRect underlined =
        Draw(L"link", dxRect{0, 0, 100, 30}, dxDtSingleLine | dxDtVCenter, dxFont{"微软雅黑", 12, true});
    // The letters of "link" have no descenders, and the underline may not end higher than they do.
    EXPECT_GT(underlined.bottom, plain.bottom - 1);
    EXPECT_GE(underlined.Width(), plain.Width());
    // A whole row of ink under the letters.
    int row = 0;
    // Counts the inked pixels in the lowest row; two may be missing, for soft ends.
    for (int x = underlined.left; x < underlined.right; ++x)
        row += bitmap.At(x, underlined.bottom - 1) != 0;
    EXPECT_GE(row, underlined.Width() - 2);
}

} // namespace

} // namespace text_renderer_test
