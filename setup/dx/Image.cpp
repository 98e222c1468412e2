/*
 * Decodes a picture from memory into premultiplied pixels and draws it plain, stretched or in nine
 * pieces. Loading records whether a pixel is not fully opaque, and DrawPiece, which the drawing
 * paths end in, uses that to choose between blending and copying. A failed load leaves the image
 * empty, and drawing an empty image does nothing.
 */
#include "setup/dx/Image.h"

#include "setup/dx/dxDC.h"

#include <stb/stb_image.h>

#include <climits>
#include <memory>

namespace {

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

} // namespace

bool Image::Load(const unsigned char* bytes, size_t size)
{
    m_bitmap = dxBitmap();
    m_hasAlpha = false;
    // The decoder takes its length as an int, so larger sizes are refused before the cast.
    if (!bytes || size == 0 || size > INT_MAX)
        return false;
    // The header is checked before anything is allocated for the pixels.
    int w = 0, h = 0, channels = 0;
    const int length = static_cast<int>(size);
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels) || w <= 0 || h <= 0 || w > kMaxSide ||
        h > kMaxSide)
        return false;
    int dw = 0, dh = 0;
    // Asking for 4 channels gives RGBA bytes whatever the source holds; channels only reports the
    // source's own count.
    std::unique_ptr<unsigned char, StbFree> rgba(
        stbi_load_from_memory(bytes, length, &dw, &dh, &channels, 4));
    // The pixel loop walks this buffer by the header's dimensions, so the decoded ones must agree.
    if (!rgba || dw != w || dh != h)
        return false;
    dxBitmap bitmap(w, h);
    bool hasAlpha = false;
    const unsigned char* p = rgba.get();
    for (uint32_t& out : bitmap.pixels) {
        uint32_t r = p[0], g = p[1], b = p[2];
        const uint32_t a = p[3];
        p += 4;
        // Scales colour by alpha, rounding down: red 200 at alpha 128 is stored as 200 * 128 / 255
        // = 100. Opaque pixels need no scaling.
        if (a != 255) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
            hasAlpha = true;
        }
        out = (a << 24) | (r << 16) | (g << 8) | b;
    }
    m_bitmap = std::move(bitmap);
    m_hasAlpha = hasAlpha;
    return true;
}

bool Image::DrawPiece(dxDC& dc, const dxRect& dst, const dxRect& src) const
{
    if (m_hasAlpha)
        return dc.Blend(m_bitmap, dst, src);
    return dc.Copy(m_bitmap, dst, src);
}

bool Image::Draw(dxDC& dc, int x, int y, int w, int h, int sw, int sh) const
{
    if (IsNull())
        return false;
    return DrawPiece(dc, dxRect{x, y, x + w, y + h}, dxRect{0, 0, sw, sh});
}

void Image::DrawInto(dxDC& dc, const dxRect& rect) const
{
    Draw(dc, rect.left, rect.top, rect.Width(), rect.Height(), Width(), Height());
}

// Keeps the corners at their own size, stretches the edges along one axis and the centre along
// both. For an image 30 wide with side margins of 10 and a target 100 wide, the middle 10 source
// columns (sw) cover 80 target columns (cw).
void Image::DrawScaleGrid(dxDC& dc, const dxRect& rect, const dxScaleGrid& grid) const
{
    if (IsNull())
        return;
    const int l = grid.left, t = grid.top, r = grid.right, b = grid.bottom;
    const int W = Width(), H = Height();
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    const int cw = x1 - x0 - l - r, ch = y1 - y0 - t - b;
    const int sw = W - l - r, sh = H - t - b;
    // Target and source as (x, y, w, h).
    auto piece = [&](int x, int y, int w, int h, int sx, int sy, int pw, int ph) {
        DrawPiece(dc, dxRect{x, y, x + w, y + h}, dxRect{sx, sy, sx + pw, sy + ph});
    };
    // Margins that use up the target's width or height leave no centre to draw.
    if (cw > 0 && ch > 0)
        piece(x0 + l, y0 + t, cw, ch, l, t, sw, sh);
    if (l && t)
        piece(x0, y0, l, t, 0, 0, l, t);
    if (t)
        piece(x0 + l, y0, cw, t, l, 0, sw, t);
    if (r && t)
        piece(x1 - r, y0, r, t, W - r, 0, r, t);
    if (r)
        piece(x1 - r, y0 + t, r, ch, W - r, t, r, sh);
    if (r && b)
        piece(x1 - r, y1 - b, r, b, W - r, H - b, r, b);
    if (b)
        piece(x0 + l, y1 - b, cw, b, l, H - b, sw, b);
    if (l && b)
        piece(x0, y1 - b, l, b, 0, H - b, l, b);
    if (l)
        piece(x0, y0 + t, l, ch, 0, t, l, sh);
}

void Image::DrawWithGrid(dxDC& dc, const dxRect& rect, const dxScaleGrid& grid) const
{
    if (grid.IsZero())
        DrawInto(dc, rect);
    else
        DrawScaleGrid(dc, rect, grid);
}
