/*
 * Turns layout attributes into text, alignment and colour, and paints them over the optional
 * style. Paint builds the format bits from the alignment flags and puts the device context's font
 * back afterwards, though not its text colour.
 */
#include "setup/dx/dxLabel.h"

#include "setup/dx/Style.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxValue.h"

#include <cstring>

namespace {

dxLabel::TextAttributeFilter& textFilter()
{
    static dxLabel::TextAttributeFilter filter;
    return filter;
}

} // namespace

void dxLabel::SetTextAttributeFilter(TextAttributeFilter filter)
{
    textFilter() = std::move(filter);
}

dxControl* dxLabel::HitTest(int, int)
{
    return nullptr;
}

void dxLabel::SetAttribute(uint32_t hash, const char* value)
{
    switch (hash) {
    case "text"_dxh:
        // The attribute only fills an empty label; text that is already set wins.
        if (m_text.empty())
            m_text = textFilter() ? dxValue::Text(textFilter()(value).c_str()) : dxValue::Text(value);
        break;
    case "textAlign"_dxh:
        if (std::strcmp(value, "center") == 0)
            m_align |= kAlignCenter;
        else if (std::strcmp(value, "right") == 0)
            m_align |= kAlignRight;
        break;
    case "color"_dxh:
        dxValue::Color(value, m_textColor);
        break;
    default:
        break;
    }
}

void dxLabel::SetText(const std::wstring& text)
{
    m_text = text;
    Invalidate();
}

void dxLabel::Paint(dxDC& dc, const dxRect&)
{
    if (m_style)
        m_style->Draw(dc, *this);
    if (m_text.empty())
        return;
    const dxFont* previous = m_font ? dc.SelectFont(m_font) : dc.Font();
    dc.SetTextColor(m_textColor);
    // A centred single-line label ends up with 0x800 | 0x1 | 0x20 | 0x4 = 0x825. Centre wins when
    // both alignment flags are set.
    unsigned format = dxDtNoPrefix;
    if (m_align & kAlignCenter)
        format |= dxDtCenter;
    else if (m_align & kAlignRight)
        format |= dxDtRight;
    dxRect r = m_rect;
    if (m_align & kMultiLine) {
        // Wrapped text may run 20 units below the control's rectangle.
        r.bottom += 20;
        format |= dxDtWordBreak;
    } else {
        format |= dxDtSingleLine | dxDtVCenter;
    }
    dc.DrawText(m_text, r, format);
    dc.SelectFont(previous);
}
