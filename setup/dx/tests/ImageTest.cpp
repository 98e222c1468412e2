/*
 * Checks how a decoded picture is stored and drawn, by painting into small bitmaps and comparing
 * exact pixels. The cases cover premultiplied storage, copying against blending, scale grids,
 * clipping and failed decoding. Most sources are generated so that the expected value of a pixel
 * can be worked out from its position.
 */
#include "setup/dx/Image.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/tests/DxTestSkin.h"

#include <gtest/gtest.h>

namespace image_test {

namespace {

using dxtest::Rgba;

// Uses EXPECT because the fatal ASSERT macros work only in functions returning void; after a
// failed load the test still gets the image.
Image load(const std::string& png)
{
    Image image;
    EXPECT_TRUE(image.Load(reinterpret_cast<const unsigned char*>(png.data()), png.size()));
    return image;
}

// A picture whose every pixel differs: red is x, green is y, blue 7.
std::string gradient(int w, int h, uint8_t alpha = 255)
{
    // The factor 4 keeps neighbours distinct even after premultiplying by alpha 200, but limits
    // each side to 64 before the byte wraps; the tallest use, 60 rows, reaches 236.
    return dxtest::Png(w, h, [alpha](int x, int y) {
        return Rgba{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 7, alpha};
    });
}

TEST(ImageTest, storesPremultipliedPixelsAndNotesAlpha)
{
    Image image = load(dxtest::Png(2, 1, [](int x, int) {
        return x == 0 ? Rgba{200, 100, 50, 128} : Rgba{1, 2, 3, 255};
    }));
    EXPECT_TRUE(image.HasAlpha());
    const uint32_t p = image.Bitmap().At(0, 0);
    // Each channel is scaled by 128/255 and rounded: 200 becomes 100, 100 becomes 50 and 50
    // becomes 25.
    EXPECT_EQ(dxPixelA(p), 128);
    EXPECT_EQ(dxPixelR(p), 100);
    EXPECT_EQ(dxPixelG(p), 50);
    EXPECT_EQ(dxPixelB(p), 25);
    EXPECT_EQ(image.Bitmap().At(1, 0), dxPixel(255, 1, 2, 3));
}

TEST(ImageTest, anOpaquePictureIsCopiedNotBlended)
{
    Image image = load(dxtest::SolidPng(4, 4, Rgba{10, 20, 30, 255}));
    EXPECT_FALSE(image.HasAlpha());
    dxBitmap target(4, 4);
    for (uint32_t& p : target.pixels)
        p = dxPixel(0, 99, 99, 99); // a copy replaces even the alpha
    dxDC dc(target);
    ASSERT_TRUE(image.Draw(dc, 0, 0, 4, 4, 4, 4));
    EXPECT_EQ(target.At(2, 2), dxPixel(255, 10, 20, 30));
}

TEST(ImageTest, aPictureWithAlphaIsBlendedOverTheTarget)
{
    Image image = load(dxtest::SolidPng(2, 2, Rgba{255, 0, 0, 128}));
    dxBitmap target(2, 2);
    for (uint32_t& p : target.pixels)
        p = dxPixel(255, 0, 0, 255);
    dxDC dc(target);
    image.DrawInto(dc, dxRect{0, 0, 2, 2});
    // 128/255 red over opaque blue.
    EXPECT_EQ(target.At(1, 1), dxPixel(255, 128, 0, 127));
}

TEST(ImageTest, aThreeSliceGridCopiesTheEdgesAndStretchesTheMiddle)
{
    Image image = load(gradient(10, 5));
    dxBitmap target(530, 5);
    dxDC dc(target);
    // The margins run left, top, right, bottom. With 3 fixed columns on each side, 530 - 6 = 524
    // remain, and source columns 7 to 9 land at 527 to 529.
    image.DrawScaleGrid(dc, dxRect{0, 0, 530, 5}, dxScaleGrid{3, 0, 3, 0});
    const dxBitmap& src = image.Bitmap();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(target.At(x, y), src.At(x, y));
            EXPECT_EQ(target.At(527 + x, y), src.At(7 + x, y));
        }
        // 524 columns from the 4 middle ones, 131 each, in order.
        for (int x = 3; x < 527; ++x)
            ASSERT_EQ(target.At(x, y), src.At(3 + (x - 3) / 131, y)) << x;
    }
}

TEST(ImageTest, aNinePieceGridIntoTheImagesOwnSizeReproducesIt)
{
    for (uint8_t alpha : {uint8_t(255), uint8_t(200)}) {
        Image image = load(gradient(30, 60, alpha));
        dxBitmap target(30, 60);
        dxDC dc(target);
        // The margins leave a middle of 14 x 14 in source and target alike, so nothing is
        // stretched. With alpha 200, pieces that overlapped would blend twice and break the
        // equality.
        image.DrawScaleGrid(dc, dxRect{0, 0, 30, 60}, dxScaleGrid{8, 38, 8, 8});
        EXPECT_EQ(target.pixels, image.Bitmap().pixels) << int(alpha);
    }
}

TEST(ImageTest, aRectangleNarrowerThanTheMarginsSkipsTheCentre)
{
    Image image = load(gradient(10, 10));
    dxBitmap target(6, 10);
    dxDC dc(target);
    // Both margins need 8 columns but only 6 exist. The right edge puts source columns 6 to 9 at 2
    // to 5, and the left edge then covers 0 to 3.
    image.DrawScaleGrid(dc, dxRect{0, 0, 6, 10}, dxScaleGrid{4, 0, 4, 0});
    // The right edge is drawn, then the left edge over its first two columns.
    EXPECT_EQ(target.At(0, 5), image.Bitmap().At(0, 5));
    EXPECT_EQ(target.At(3, 5), image.Bitmap().At(3, 5));
    EXPECT_EQ(target.At(4, 5), image.Bitmap().At(8, 5));
    EXPECT_EQ(target.At(5, 5), image.Bitmap().At(9, 5));
}

TEST(ImageTest, drawingIsClipped)
{
    Image image = load(dxtest::SolidPng(4, 4, Rgba{1, 2, 3, 255}));
    dxBitmap target(10, 10);
    dxDC dc(target);
    // Right and bottom are exclusive, so pixels 2 to 4 are painted and 5 stays untouched.
    dc.SetClip(dxRect{2, 2, 5, 5});
    image.DrawInto(dc, dxRect{-20, -20, 30, 30});
    EXPECT_EQ(target.At(1, 1), 0u);
    EXPECT_EQ(target.At(2, 2), dxPixel(255, 1, 2, 3));
    EXPECT_EQ(target.At(5, 5), 0u);
}

TEST(ImageTest, anImageThatDidNotDecodeDrawsNothing)
{
    Image image;
    const unsigned char junk[] = "\x89PNG not really";
    EXPECT_FALSE(image.Load(junk, sizeof junk));
    dxBitmap target(4, 4);
    dxDC dc(target);
    EXPECT_FALSE(image.Draw(dc, 0, 0, 4, 4, 4, 4));
    EXPECT_EQ(target.pixels, dxBitmap(4, 4).pixels);
}

} // namespace

} // namespace image_test
