/*
 * Holds the behaviour that controls share: reading layout attributes, changing state bits and
 * asking the owner window for repaints. ApplyAttribute handles the common attributes and leaves
 * the rest to SetAttribute, where subclasses such as dxButton read theirs. The owner should be set
 * before attributes are applied, since an id is registered here only if there is one. SetState
 * does not repaint, so callers invalidate after it.
 */
#include "setup/dx/dxControl.h"

#include "setup/dx/dxHash.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxValue.h"
#include "setup/dx/dxWindowBase.h"

#include <cstring>

dxControl::~dxControl() = default;

dxControl* dxControl::HitTest(int x, int y)
{
    return m_rect.Contains(x, y) ? this : nullptr;
}

void dxControl::OnEvent(const dxEvent&) {}

void dxControl::SetRect(const dxRect& rect)
{
    m_rect = rect;
}

void dxControl::Paint(dxDC&, const dxRect&) {}

bool dxControl::SetCursor()
{
    return false;
}

void dxControl::SetAttribute(uint32_t, const char*) {}

void dxControl::ApplyAttribute(uint32_t hash, const char* value)
{
    int n[4];
    switch (hash) {
    case "id"_dxh:
        // The first nonzero id stays, so a later id attribute cannot make m_id differ from the
        // number registered with the window.
        if (m_id == 0) {
            m_id = dxValue::Int(value);
            if (m_id != 0 && m_owner)
                m_owner->RegisterId(m_id, this);
        }
        break;
    case "x"_dxh:
        m_x = dxValue::Int(value);
        break;
    case "y"_dxh:
        m_y = dxValue::Int(value);
        break;
    case "width"_dxh:
        m_width = dxValue::Int(value);
        break;
    case "height"_dxh:
        m_height = dxValue::Int(value);
        break;
    case "horizontalAlign"_dxh:
        if (std::strcmp(value, "center") == 0)
            m_flags |= dxFlagCenterH;
        break;
    case "verticalAlign"_dxh:
        if (std::strcmp(value, "center") == 0)
            m_flags |= dxFlagCenterV;
        break;
    case "anchor"_dxh:
        // Anchor also overwrites x and y, so whichever of anchor, margin, x and y is applied last
        // decides the offset.
        dxValue::List(value, n, 4);
        m_x = n[0];
        m_y = n[1];
        m_right = n[2];
        m_bottom = n[3];
        break;
    case "margin"_dxh:
        // Keeping the low eight bits makes the offset 0 to 255, so a margin never counts from the
        // far edge in dxCanvas.
        m_x = m_y = dxValue::Int(value) & 0xFF;
        break;
    case "padding"_dxh:
        dxValue::List(value, n, 4);
        for (int i = 0; i < 4; ++i)
            m_padding[i] = static_cast<uint8_t>(n[i]);
        break;
    case "visible"_dxh:
        if (std::strcmp(value, "0") == 0)
            m_flags &= ~dxFlagVisible;
        break;
    case "tooltip"_dxh:
        if (m_tooltip.empty())
            m_tooltip = dxValue::Text(value);
        break;
    case "style"_dxh:
        m_style = dxSkin::Instance().FindStyle(value);
        break;
    case "dock"_dxh:
        // Recognised; no layout reads a dock value, so it changes nothing.
        break;
    default:
        SetAttribute(hash, value);
        break;
    }
}

void dxControl::SetState(uint8_t bits, bool on)
{
    if (on)
        m_state |= bits;
    else
        m_state &= static_cast<uint8_t>(~bits);
}

void dxControl::SetEnabled(bool enable)
{
    // Equal means the control is already as asked: enabling one that is not disabled compares
    // false with false and skips the repaint.
    if (HasState(dxStateDisabled) == !enable)
        return;
    SetState(dxStateDisabled, !enable);
    Invalidate();
}

void dxControl::Hide()
{
    m_flags &= ~dxFlagVisible;
    // Hiding leaves m_rect alone, so the area the control covered can still be repainted without
    // it.
    Invalidate();
}

bool dxControl::CanInvalidate() const
{
    return m_owner && m_owner->IsWindow() && !m_rect.IsEmpty();
}

void dxControl::Invalidate(bool relayout)
{
    if (!CanInvalidate())
        return;
    // Setting the same rect again makes an override such as dxCanvas::SetRect place its children
    // afresh. It is skipped too when nothing can be invalidated.
    if (relayout)
        SetRect(m_rect);
    m_owner->InvalidateControl(m_rect);
}
