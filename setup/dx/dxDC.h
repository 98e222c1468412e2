#pragma once

#include "setup/dx/dxBitmap.h"
#include "setup/dx/dxTypes.h"

#include <string>

struct dxFont;
class dxTextRenderer;

// Text format bits, with the values of the system the skins were made for.
enum : unsigned {
    dxDtLeft = 0x0,
    dxDtCenter = 0x1,
    dxDtRight = 0x2,
    dxDtVCenter = 0x4,
    dxDtWordBreak = 0x10,
    dxDtSingleLine = 0x20,
    dxDtNoPrefix = 0x800,
};

// A software device context over a bitmap: a clip rectangle, a selected font,
// a text colour and the operations the toolkit draws with.
class dxDC {
public:
    explicit dxDC(dxBitmap& target, dxTextRenderer* text = nullptr);

    dxBitmap& Target() { return m_target; }
    const dxRect& Clip() const { return m_clip; }
    // Sets the clip (kept inside the bitmap) and returns the previous one.
    dxRect SetClip(const dxRect& clip);

    void Fill(const dxRect& rect, uint32_t pixel);
    // Nearest-neighbour stretch of src's rectangle into dst. False when the source
    // rectangle is not inside src; empty targets draw nothing.
    bool Copy(const dxBitmap& src, const dxRect& dst, const dxRect& srcRect);
    // The same with premultiplied source-over blending.
    bool Blend(const dxBitmap& src, const dxRect& dst, const dxRect& srcRect);

    const dxFont* SelectFont(const dxFont* font);
    const dxFont* Font() const { return m_font; }
    void SetTextColor(dxColor color) { m_textColor = color; }
    dxColor TextColor() const { return m_textColor; }
    // Draws through the text renderer with the selected font and text colour.
    void DrawText(const std::wstring& text, const dxRect& rect, unsigned format);
    // Blends the text colour at one pixel with the given coverage, inside the clip.
    void BlendText(int x, int y, uint8_t coverage);

private:
    template <typename Op> bool Stretch(const dxBitmap& src, const dxRect& dst, const dxRect& srcRect, Op op);

    dxBitmap& m_target;
    dxTextRenderer* m_text;
    dxRect m_clip;
    const dxFont* m_font = nullptr;
    dxColor m_textColor = 0;
};
