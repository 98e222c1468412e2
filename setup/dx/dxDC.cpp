/*
 * Draws into a 32-bit bitmap in software: fills, stretched copies and blends, and text in the
 * current font and colour. Drawing is limited to m_clip, which SetClip keeps inside the target, so
 * the pixel loops need no bounds test of their own. Blending expects premultiplied pixels, meaning
 * colour already scaled by alpha.
 */
#include "setup/dx/dxDC.h"

#include "setup/dx/dxTextRenderer.h"

namespace {

// Adding 127 rounds to the nearest value: dst 100 with inverse alpha 127 gives 12827 / 255 = 50,
// not 49. A premultiplied source channel is at most its alpha, so the sum stays within 255.
inline uint32_t blendChannel(uint32_t src, uint32_t dst, uint32_t inverseAlpha)
{
    return src + (dst * inverseAlpha + 127) / 255;
}

// Premultiplied source-over.
inline uint32_t blendOver(uint32_t src, uint32_t dst)
{
    const uint32_t inv = 255 - dxPixelA(src);
    if (inv == 0)
        return src;
    if (inv == 255)
        return dst;
    return dxPixel(
        blendChannel(dxPixelA(src), dxPixelA(dst), inv), blendChannel(dxPixelR(src), dxPixelR(dst), inv),
        blendChannel(dxPixelG(src), dxPixelG(dst), inv), blendChannel(dxPixelB(src), dxPixelB(dst), inv));
}

} // namespace

dxDC::dxDC(dxBitmap& target, dxTextRenderer* text)
    : m_target(target), m_text(text), m_clip{0, 0, target.width, target.height}
{}

dxRect dxDC::SetClip(const dxRect& clip)
{
    const dxRect previous = m_clip;
    // The new clip is limited to the bitmap but not to the previous clip, so a caller nesting
    // clips must intersect them itself and restore the returned one.
    m_clip = clip.Intersected(dxRect{0, 0, m_target.width, m_target.height});
    return previous;
}

void dxDC::Fill(const dxRect& rect, uint32_t pixel)
{
    const dxRect r = rect.Intersected(m_clip);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            m_target.At(x, y) = pixel;
}

// Maps each target pixel back to one source pixel, without smoothing, and stores what op makes of
// the two. False means an unusable source; an empty or fully clipped destination counts as
// success.
template <typename Op>
bool dxDC::Stretch(const dxBitmap& src, const dxRect& dst, const dxRect& srcRect, Op op)
{
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width || srcRect.bottom > src.height ||
        srcRect.IsEmpty() || src.IsNull())
        return false;
    if (dst.IsEmpty())
        return true;
    // Only the loops are clipped; the source position is still measured from the full dst, so
    // clipping does not shift or rescale the picture. Two source columns over six target ones are
    // read as 0, 0, 0, 1, 1, 1.
    const dxRect r = dst.Intersected(m_clip);
    const int64_t w = dst.Width(), h = dst.Height();
    const int64_t sw = srcRect.Width(), sh = srcRect.Height();
    for (int y = r.top; y < r.bottom; ++y) {
        const int sy = srcRect.top + static_cast<int>((y - dst.top) * sh / h);
        for (int x = r.left; x < r.right; ++x) {
            const int sx = srcRect.left + static_cast<int>((x - dst.left) * sw / w);
            uint32_t& d = m_target.At(x, y);
            d = op(src.At(sx, sy), d);
        }
    }
    return true;
}

bool dxDC::Copy(const dxBitmap& src, const dxRect& dst, const dxRect& srcRect)
{
    return Stretch(src, dst, srcRect, [](uint32_t s, uint32_t) { return s; });
}

bool dxDC::Blend(const dxBitmap& src, const dxRect& dst, const dxRect& srcRect)
{
    return Stretch(src, dst, srcRect, blendOver);
}

const dxFont* dxDC::SelectFont(const dxFont* font)
{
    const dxFont* previous = m_font;
    m_font = font;
    return previous;
}

void dxDC::DrawText(const std::wstring& text, const dxRect& rect, unsigned format)
{
    // Without a renderer or a selected font the text is silently skipped.
    if (m_text && m_font)
        m_text->DrawText(*this, text, rect, format, *m_font, m_textColor);
}

void dxDC::BlendText(int x, int y, uint8_t coverage)
{
    if (coverage == 0 || !m_clip.Contains(x, y))
        return;
    const uint32_t a = coverage;
    // Scaling by coverage makes the colour premultiplied, as blendOver needs: red 200 at coverage
    // 128 becomes (25600 + 127) / 255 = 100.
    const uint32_t src =
        dxPixel(a, (dxRed(m_textColor) * a + 127) / 255, (dxGreen(m_textColor) * a + 127) / 255,
                (dxBlue(m_textColor) * a + 127) / 255);
    uint32_t& d = m_target.At(x, y);
    d = blendOver(src, d);
}
