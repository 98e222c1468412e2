/*
 * Implements push buttons and their check and radio variants, which differ in m_kind and default
 * style. OnEvent turns mouse events into hovered, pressed and checked bits, and Paint hands the
 * control to a style that reads those bits back. A click is notified on release, not on press.
 */
#include "setup/dx/dxButton.h"

#include "setup/dx/Style.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxValue.h"
#include "setup/dx/dxWindowBase.h"

void dxButton::SetAttribute(uint32_t hash, const char* value)
{
    if (hash == "text"_dxh)
        m_text = dxValue::Text(value);
}

Style* dxButton::DefaultStyle() const
{
    return dxSkin::Instance().DefaultButtonStyle();
}

Style* dxCheckBox::DefaultStyle() const
{
    return dxSkin::Instance().DefaultCheckBoxStyle();
}

void dxButton::Paint(dxDC& dc, const dxRect&)
{
    // With neither its own style nor a default, as for a dxRadioButton given none, nothing is
    // painted.
    if (Style* style = m_style ? m_style : DefaultStyle())
        style->Draw(dc, *this);
}

void dxButton::Check()
{
    if ((m_kind != kCheck && m_kind != kRadio) || HasState(dxStateChecked))
        return;
    SetState(dxStateChecked, true);
    Invalidate();
}

void dxButton::OnButtonDown()
{
    SetState(dxStatePressed, true);
    Invalidate();
    dxWindowBase* window = m_owner;
    if (!window || window->FocusedControl() == this)
        return;
    dxControl* old = window->FocusedControl();
    window->SetFocusedControl(this);
    // The old holder needs a repaint because Style_button picks the focus picture by asking the
    // window which control has focus.
    if (old)
        old->Invalidate(true);
}

void dxButton::OnEvent(const dxEvent& event)
{
    const bool disabled = HasState(dxStateDisabled);
    switch (event.code) {
    case dxEvtLeave:
        SetState(dxStateHovered, false);
        Invalidate();
        break;
    case dxEvtEnter:
        if (!disabled) {
            SetState(dxStateHovered, true);
            Invalidate();
        }
        break;
    case dxEvtButtonDown:
        if (!disabled)
            OnButtonDown();
        break;
    case dxEvtButtonUp:
        if (disabled)
            break;
        // Pressed is cleared before the bounds test, so letting go outside the button cancels the
        // click without leaving it stuck down.
        SetState(dxStatePressed, false);
        if (!m_rect.Contains(event.x, event.y))
            break;
        // A check box flips, while a radio button only turns on: clicking it again leaves it
        // checked and notifies again.
        if (m_kind == kCheck)
            SetState(dxStateChecked, !HasState(dxStateChecked));
        else if (m_kind == kRadio)
            SetState(dxStateChecked, true);
        Invalidate();
        // Sent last, so that a handler sees the new checked state.
        Notify(dxNotifyClick, this);
        break;
    case dxEvtDoubleClick:
        if (!disabled) {
            // A double click takes the place of the second button down, so pressed must be set
            // here too; focus is left alone.
            SetState(dxStatePressed, true);
            Invalidate();
        }
        break;
    default:
        break;
    }
}
