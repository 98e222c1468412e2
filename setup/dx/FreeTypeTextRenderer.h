#pragma once

#include "setup/dx/dxTextRenderer.h"

#include <memory>

// Text through FreeType, with faces found by fontconfig (the CJK face of the
// system stands in for the skin's face name through its alias).
class FreeTypeTextRenderer : public dxTextRenderer {
public:
    FreeTypeTextRenderer();
    ~FreeTypeTextRenderer() override;

    void DrawText(dxDC& dc, const std::wstring& text, const dxRect& rect, unsigned format, const dxFont& font,
                  dxColor color) override;
    // Width in pixels of one line of text; 0 when no face is found.
    int TextWidth(const std::wstring& text, const dxFont& font);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
