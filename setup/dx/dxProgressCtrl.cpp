/*
 * Leaves drawing to the style, showing nothing without one, and repaints only on changed
 * positions.
 */
#include "setup/dx/dxProgressCtrl.h"

#include "setup/dx/Style.h"

void dxProgressCtrl::Paint(dxDC& dc, const dxRect&)
{
    if (m_style)
        m_style->Draw(dc, *this);
}

void dxProgressCtrl::SetPos(int pos)
{
    if (pos == m_pos)
        return;
    m_pos = pos;
    Invalidate();
}
