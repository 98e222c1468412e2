/*
 * Draws the button's caption as centred link text, changing to the skin's link font by state, and
 * asks the owner window for the hand cursor.
 */
#include "setup/dx/dxLinkButton.h"

#include "setup/dx/dxDC.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxWindowBase.h"

namespace {
constexpr dxColor kLinkColor = 0xE78E2E;
}

void dxLinkButton::Paint(dxDC& dc, const dxRect&)
{
    if (m_text.empty())
        return;
    const dxFont* previous = dc.Font();
    if (HasState(dxStateHovered | dxStatePressed | dxStateChecked))
        dc.SelectFont(&dxSkin::Instance().LinkFont());
    dc.SetTextColor(kLinkColor);
    dc.DrawText(m_text, m_rect, dxDtSingleLine | dxDtCenter | dxDtVCenter);
    dc.SelectFont(previous);
}

bool dxLinkButton::SetCursor()
{
    const dxCursor hand = dxSkin::Instance().HandCursor();
    // The skin gives None until it is opened and again after Close.
    if (hand == dxCursor::None || !m_owner)
        return false;
    m_owner->SetCursorShape(hand);
    return true;
}
