/*
 * Draws one picture over a control's rectangle through its scale grid; until a picture is loaded
 * nothing is drawn, and Draw just passes the control's rect to DrawRect.
 */
#include "setup/dx/StyleBackground.h"

#include "setup/dx/dxControl.h"
#include "setup/dx/dxHash.h"

void Style_background::Load(uint32_t hash, const char* value)
{
    if (hash == "img"_dxh)
        m_img = LoadImage(value);
    else if (hash == "scaleGrid"_dxh)
        ReadGrid(value, m_grid);
}

void Style_background::DrawRect(dxDC& dc, const dxRect& rect)
{
    if (m_img)
        m_img->DrawWithGrid(dc, rect, m_grid);
}

void Style_background::Draw(dxDC& dc, dxControl& control)
{
    DrawRect(dc, control.Rect());
}
