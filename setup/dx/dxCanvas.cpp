/*
 * Lays out, paints and hit-tests children that may overlap. SetRect places each child in the
 * padded content rect by its own offset, size and centring flags, and has to run before Paint and
 * HitTest, which rely on the children's rects.
 */
#include "setup/dx/dxCanvas.h"

#include "setup/dx/Style.h"

dxControl* dxCanvas::HitTest(int x, int y)
{
    // Paint draws first to last, so the reverse search meets the topmost child first. The canvas
    // never returns itself.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if (!(*it)->IsVisible())
            continue;
        if (dxControl* hit = (*it)->HitTest(x, y))
            return hit;
    }
    return nullptr;
}

dxRect dxCanvas::ContentRect() const
{
    const uint8_t* p = m_padding;
    if (!p[0] && !p[1] && !p[2] && !p[3])
        return m_rect;
    return dxRect{m_rect.left + p[0], m_rect.top + p[1], m_rect.right - p[2], m_rect.bottom - p[3]};
}

void dxCanvas::SetRect(const dxRect& rect)
{
    m_rect = rect;
    const dxRect content = ContentRect();
    for (const auto& child : m_children) {
        const int w = child->Width(), h = child->Height();
        int left;
        // A negative offset counts from the far edge: with content from 0 to 300, x 10 gives left
        // 10 and x -60 gives left 240. Centring overrides the offset.
        if (child->Flags() & dxFlagCenterH)
            left = (content.left + content.right - w) / 2;
        else
            left = child->X() + (child->X() >= 0 ? content.left : content.right);
        int top;
        if (child->Flags() & dxFlagCenterV)
            top = (content.top + content.bottom - h) / 2;
        else
            top = child->Y() + (child->Y() >= 0 ? content.top : content.bottom);
        child->SetRect(dxRect{left, top, left + w, top + h});
    }
}

void dxCanvas::Paint(dxDC& dc, const dxRect& clip)
{
    if (m_style)
        m_style->Draw(dc, *this);
    for (const auto& child : m_children)
        if (child->IsVisible() && child->Rect().Intersects(clip))
            child->Paint(dc, clip);
}
