/*
 * Declares the base through which containers, styles and mouse tracking handle a control. A
 * container calls SetRect to place it, Paint to draw it and HitTest to find it, and Tracker sends
 * mouse input to OnEvent. The inline setters only store their value and do not repaint. Owner,
 * parent and style are plain pointers that the control does not delete.
 */
#pragma once

#include "setup/dx/IEventHandler.h"
#include "setup/dx/dxElement.h"
#include "setup/dx/dxTypes.h"

#include <cstdint>
#include <string>

class dxDC;
class dxWindowBase;
class Style;

// Base of every skinned control: geometry, state, style and notifications.
class dxControl : public dxElement, public IEventHandler<dxControl> {
public:
    dxControl() = default;
    // Other objects keep a control's address, as Tracker does for its members, so a copy could not
    // stand in for it.
    dxControl(const dxControl&) = delete;
    dxControl& operator=(const dxControl&) = delete;
    ~dxControl() override;

    // The base version returns the control itself or null and ignores the visible flag, so callers
    // test IsVisible first. dxCanvas overrides it to search its children.
    virtual dxControl* HitTest(int x, int y);
    virtual void OnEvent(const dxEvent& event);
    virtual void SetRect(const dxRect& rect);
    virtual void Paint(dxDC& dc, const dxRect& clip);
    virtual bool SetCursor();
    // Attributes that are not common to every control; see ApplyAttribute.
    virtual void SetAttribute(uint32_t hash, const char* value);

    // Applies one layout attribute: the common ones here, the rest to SetAttribute.
    void ApplyAttribute(uint32_t hash, const char* value);

    void SetEnabled(bool enable);
    void Hide();
    void Invalidate(bool relayout = false);

    dxWindowBase* Owner() const { return m_owner; }
    void SetOwner(dxWindowBase* owner) { m_owner = owner; }
    dxControl* Parent() const { return m_parent; }
    void SetParent(dxControl* parent) { m_parent = parent; }
    const dxRect& Rect() const { return m_rect; }
    uint32_t Flags() const { return m_flags; }
    bool IsVisible() const { return m_flags & dxFlagVisible; }
    uint8_t State() const { return m_state; }
    // True when at least one of the bits is set: passing pressed and checked together asks for
    // either.
    bool HasState(uint8_t bits) const { return m_state & bits; }
    void SetState(uint8_t bits, bool on);
    const std::wstring& Tooltip() const { return m_tooltip; }
    int Id() const { return m_id; }
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const uint8_t* Padding() const { return m_padding; }
    int Kind() const { return m_kind; }
    Style* GetStyle() const { return m_style; }
    void SetStyle(Style* style) { m_style = style; }

protected:
    // The window whose rect is dirtied: the owner when it has a native window.
    bool CanInvalidate() const;

    dxWindowBase* m_owner = nullptr;
    dxControl* m_parent = nullptr;
    dxRect m_rect;
    uint32_t m_flags = dxFlagVisible;
    uint8_t m_state = 0;
    std::wstring m_tooltip;
    int m_id = 0;
    // The requested offset, not the final position: dxCanvas works out m_rect from it, taking a
    // negative value from the right or bottom edge.
    int m_x = 0;
    int m_y = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_width = 0;
    int m_height = 0;
    // In the order left, top, right, bottom, as dxCanvas::ContentRect applies them.
    uint8_t m_padding[4] = {0, 0, 0, 0};
    int m_kind = 0;
    // Null when no style is set; dxButton then uses its default, while dxCanvas draws only its
    // children.
    Style* m_style = nullptr;
};
