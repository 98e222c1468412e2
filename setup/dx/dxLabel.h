#pragma once

#include "setup/dx/dxControl.h"

#include <functional>
#include <string>

struct dxFont;

// Text over an optional background style; the mouse passes through it.
class dxLabel : public dxControl {
public:
    enum : uint32_t { kAlignCenter = 1, kAlignRight = 2, kMultiLine = 4 };
    // Rewrites a layout's text attribute (UTF-8) before it becomes a label's
    // text; process-wide, none by default.
    using TextAttributeFilter = std::function<std::string(const std::string&)>;
    static void SetTextAttributeFilter(TextAttributeFilter filter);

    dxControl* HitTest(int x, int y) override;
    void Paint(dxDC& dc, const dxRect& clip) override;
    void SetAttribute(uint32_t hash, const char* value) override;

    void SetText(const std::wstring& text);
    const std::wstring& Text() const { return m_text; }
    dxColor TextColor() const { return m_textColor; }
    uint32_t Align() const { return m_align; }
    void SetAlign(uint32_t align) { m_align = align; }
    // None: the font the window selected for painting.
    void SetFont(const dxFont* font) { m_font = font; }

private:
    std::wstring m_text;
    dxColor m_textColor = 0;
    const dxFont* m_font = nullptr;
    uint32_t m_align = 0;
};
