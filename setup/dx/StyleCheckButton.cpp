/*
 * Draws a check box or radio button as an icon at the left with the caption after it. Load fills a
 * table of icons indexed by checked state and mouse state, and Draw picks one entry from the
 * control's state bits. The caption colour is the same in every state.
 */
#include "setup/dx/StyleCheckButton.h"

#include "setup/dx/Image.h"
#include "setup/dx/dxButton.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxValue.h"

namespace {

// These index the second dimension of m_icons, so they must stay within 0 to 3.
enum { kDown, kOver, kDisabled, kUp };

} // namespace

void Style_checkButton::Load(uint32_t hash, const char* value)
{
    if (!*value)
        return;
    switch (hash) {
    case "upIcon"_dxh:
        m_icons[0][kUp] = LoadImage(value);
        break;
    case "overIcon"_dxh:
        m_icons[0][kOver] = LoadImage(value);
        break;
    case "downIcon"_dxh:
        m_icons[0][kDown] = LoadImage(value);
        break;
    case "disabledIcon"_dxh:
        m_icons[0][kDisabled] = LoadImage(value);
        break;
    case "checkedUpIcon"_dxh:
        m_icons[1][kUp] = LoadImage(value);
        break;
    case "checkedOverIcon"_dxh:
        m_icons[1][kOver] = LoadImage(value);
        break;
    case "checkedDownIcon"_dxh:
        m_icons[1][kDown] = LoadImage(value);
        break;
    case "checkedDisabledIcon"_dxh:
        m_icons[1][kDisabled] = LoadImage(value);
        break;
    case "textColor"_dxh:
        dxValue::Color(value, m_textColor);
        break;
    case "iconGap"_dxh:
        m_iconGap = static_cast<uint8_t>(dxValue::Int(value));
        break;
    default:
        break;
    }
}

void Style_checkButton::Draw(dxDC& dc, dxControl& control)
{
    const int checked = control.HasState(dxStateChecked) ? 1 : 0;
    int which = kUp;
    // Pressed and hovered are tested before disabled, so a control disabled under the pointer
    // shows the over icon until the leave event clears its hovered bit.
    if (control.HasState(dxStatePressed))
        which = kDown;
    else if (control.HasState(dxStateHovered))
        which = kOver;
    else if (control.HasState(dxStateDisabled))
        which = kDisabled;
    const Image* icon = m_icons[checked][which];
    const dxRect& r = control.Rect();
    // The icon is drawn at its own size, centred vertically: with top 10, bottom 40 and a height
    // of 16, y is (10 + 40 - 16) / 2 = 17.
    if (icon)
        icon->Draw(dc, r.left + 2, (r.top + r.bottom - icon->Height()) / 2, icon->Width(), icon->Height(),
                   icon->Width(), icon->Height());
    const auto* button = dynamic_cast<const dxButton*>(&control);
    if (!button || button->Text().empty())
        return;
    dc.SetTextColor(m_textColor);
    // The gap counts the two pixels before the icon as well: left 10, gap 8 and an icon 16 wide
    // start the caption at 34, six pixels past the icon's edge at 28.
    const int left = r.left + m_iconGap + (icon ? icon->Width() : 0);
    dc.DrawText(button->Text(), dxRect{left, r.top, r.right, r.bottom},
                dxDtSingleLine | dxDtVCenter | dxDtLeft);
}
