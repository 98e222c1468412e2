/*
 * Draws a progress bar as a background picture over the whole rect and a second picture whose
 * width follows the position; both share one scale grid.
 */
#include "setup/dx/StyleProgressCtrl.h"

#include "setup/dx/dxHash.h"
#include "setup/dx/dxProgressCtrl.h"

void Style_progressCtrl::Load(uint32_t hash, const char* value)
{
    if (!*value)
        return;
    if (hash == "bkgndSkin"_dxh)
        m_bkgnd = LoadImage(value);
    else if (hash == "foregndSkin"_dxh)
        m_foregnd = LoadImage(value);
    else if (hash == "scaleGrid"_dxh)
        ReadGrid(value, m_grid);
}

void Style_progressCtrl::Draw(dxDC& dc, dxControl& control)
{
    const dxRect& r = control.Rect();
    if (m_bkgnd)
        m_bkgnd->DrawWithGrid(dc, r, m_grid);
    const auto* bar = dynamic_cast<const dxProgressCtrl*>(&control);
    if (!bar || bar->Range() <= 0 || bar->Pos() <= 0 || !m_foregnd)
        return;
    // The product is formed in 64 bits so that it cannot overflow an int. A width of 200 at
    // position 30 of 100 gives 60; position 1 of 1000 gives 0 and draws no bar.
    const int width = static_cast<int>(static_cast<int64_t>(r.Width()) * bar->Pos() / bar->Range());
    if (width != 0)
        m_foregnd->DrawWithGrid(dc, dxRect{r.left, r.top, r.left + width, r.bottom}, m_grid);
}
