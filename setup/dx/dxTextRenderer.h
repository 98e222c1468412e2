#pragma once

#include "setup/dx/dxTypes.h"

#include <string>

class dxDC;

// A font as the toolkit asks for it: face, character height in pixels, underline.
struct dxFont {
    std::string face;
    int height = 12;
    bool underline = false;
};

// Draws text for a device context; the program uses the FreeType renderer,
// tests may record the calls instead.
class dxTextRenderer {
public:
    virtual ~dxTextRenderer() = default;
    // Draws text into rect with the format bits of dxDC (left, centre, right,
    // vertical centre, single line or word breaks), clipped to rect and the DC's clip.
    virtual void DrawText(dxDC& dc, const std::wstring& text, const dxRect& rect, unsigned format,
                          const dxFont& font, dxColor color) = 0;
};
