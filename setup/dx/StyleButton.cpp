/*
 * Draws a button face in two layers, a picture chosen from the control's state and then the
 * caption. Load fills the pictures and text settings from style attributes, and Draw reads them
 * together with the control's state bits and the window's focused control. A control that is not a
 * dxButton gets the picture only.
 */
#include "setup/dx/StyleButton.h"

#include "setup/dx/dxButton.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxValue.h"
#include "setup/dx/dxWindowBase.h"

#include <cstring>

namespace {
constexpr dxColor kDisabledText = 0x888888;
}

void Style_button::Load(uint32_t hash, const char* value)
{
    if (!*value)
        return;
    switch (hash) {
    case "upSkin"_dxh:
        m_up = LoadImage(value);
        break;
    case "overSkin"_dxh:
        m_over = LoadImage(value);
        break;
    case "focusSkin"_dxh:
        m_focus = LoadImage(value);
        break;
    case "downSkin"_dxh:
        m_down = LoadImage(value);
        break;
    case "disabledSkin"_dxh:
        m_disabled = LoadImage(value);
        break;
    case "textColor"_dxh:
        dxValue::Color(value, m_textColor);
        break;
    case "downOffset"_dxh:
        m_downOffset = std::strcmp(value, "1") == 0;
        break;
    case "scaleGrid"_dxh:
        ReadGrid(value, m_grid);
        break;
    default:
        break;
    }
}

void Style_button::Draw(dxDC& dc, dxControl& control)
{
    const bool disabled = control.HasState(dxStateDisabled);
    const dxWindowBase* window = control.Owner();
    Image* image;
    // The first match wins, so a checked button keeps the down picture while hovered. Only the
    // focus picture falls back to the up one when it is missing; for the other states a missing
    // picture leaves just the caption.
    if (disabled)
        image = m_disabled;
    else if (control.HasState(dxStatePressed | dxStateChecked))
        image = m_down;
    else if (control.HasState(dxStateHovered))
        image = m_over;
    else if (window && window->FocusedControl() == &control && m_focus)
        image = m_focus;
    else
        image = m_up;
    dxRect r = control.Rect();
    if (image)
        image->DrawWithGrid(dc, r, m_grid);
    const auto* button = dynamic_cast<const dxButton*>(&control);
    if (!button || button->Text().empty())
        return;
    dc.SetTextColor(disabled ? kDisabledText : m_textColor);
    // The caption moves one pixel right and down while pressed: 10, 10, 50, 30 becomes 11, 11, 51,
    // 31. A button that is only checked keeps its caption in place.
    if (m_downOffset && control.HasState(dxStatePressed))
        r = dxRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    dc.DrawText(button->Text(), r, dxDtSingleLine | dxDtCenter | dxDtVCenter);
}
