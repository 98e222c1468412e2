/*
 * Holds a window's control tree and settings, and passes requests from controls on to the native
 * host. The root controls are owned here, while the member list, the full list and the id table
 * hold plain pointers, so they have to be emptied along with the roots. Layout must run before
 * Paint, since it sets the rectangles of the background and the top-level controls. Without a
 * host, the repaint, capture, tooltip and cursor requests do nothing.
 */
#include "setup/dx/dxWindowBase.h"

#include "setup/dx/Style.h"
#include "setup/dx/dxDC.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxSkin.h"
#include "setup/dx/dxValue.h"
#include "setup/dx/dxWindowHost.h"

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

dxWindowBase::dxWindowBase()
    : m_sleeper([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    m_owner = this;
}

dxWindowBase::~dxWindowBase()
{
    ClearControls();
}

void dxWindowBase::SetWindowAttribute(uint32_t hash, const char* value)
{
    int n[4];
    switch (hash) {
    case "initSize"_dxh:
        dxValue::List(value, n, 2);
        // Both sides have to be positive: "800" alone reads as 800 and 0 and leaves the earlier
        // size in place.
        if (n[0] > 0 && n[1] > 0) {
            m_initWidth = n[0];
            m_initHeight = n[1];
        }
        break;
    case "layered"_dxh:
        if (std::strcmp(value, "1") == 0)
            m_windowFlags |= kFlagLayered;
        else
            m_windowFlags &= ~kFlagLayered;
        break;
    case "shadowRect"_dxh:
        dxValue::List(value, m_shadow, 4);
        m_windowFlags |= kFlagShadow;
        break;
    case "style"_dxh:
        m_background = dxSkin::Instance().FindStyle(value);
        break;
    case "border"_dxh:
        dxValue::List(value, n, 4);
        for (int i = 0; i < 4; ++i)
            m_border[i] = static_cast<uint8_t>(n[i]);
        break;
    case "roundCorner"_dxh:
        dxValue::List(value, n, 2);
        m_roundCorner[0] = static_cast<uint8_t>(n[0]);
        m_roundCorner[1] = static_cast<uint8_t>(n[1]);
        break;
    default:
        break;
    }
}

void dxWindowBase::AddRootControl(std::unique_ptr<dxControl> root)
{
    // The plain pointer is taken first, because the move on the next line leaves root null.
    m_members.push_back(root.get());
    m_roots.push_back(std::move(root));
}

void dxWindowBase::DropControlsFrom(size_t first)
{
    if (first >= m_allControls.size())
        return;
    // The table is keyed by id, not by control, and several ids may lead to the same control, so
    // it is walked in full for each dropped entry.
    for (size_t i = first; i < m_allControls.size(); ++i) {
        for (auto it = m_ids.begin(); it != m_ids.end();)
            it = it->second == m_allControls[i] ? m_ids.erase(it) : std::next(it);
    }
    m_allControls.resize(first);
}

void dxWindowBase::ClearControls()
{
    // Tracking and the plain pointers go first, so these tables no longer refer to a control when
    // m_roots destroys it.
    ResetTracking();
    m_focused = nullptr;
    m_members.clear();
    m_ids.clear();
    m_allControls.clear();
    m_roots.clear();
}

dxControl* dxWindowBase::FindControl(int id) const
{
    const auto it = m_ids.find(id);
    return it == m_ids.end() ? nullptr : it->second;
}

void dxWindowBase::Layout(const dxRect& rect)
{
    m_rect = rect;
    // A border of 1, 30, 1, 1 turns 0, 0, 400, 300 into 1, 30, 399, 299.
    const dxRect inner{rect.left + m_border[0], rect.top + m_border[1], rect.right - m_border[2],
                       rect.bottom - m_border[3]};
    for (dxControl* control : m_members)
        if (control)
            control->SetRect(inner);
}

void dxWindowBase::Paint(dxDC& dc, const dxRect& clip)
{
    // The clip is narrowed for the members and put back at the end for the caller. Members later
    // in the list paint over earlier ones.
    const dxRect previous = dc.SetClip(dc.Clip().Intersected(clip));
    if (m_background)
        m_background->DrawRect(dc, m_rect);
    for (dxControl* control : m_members)
        if (control && control->IsVisible() && control->Rect().Intersects(clip))
            control->Paint(dc, clip);
    dc.SetClip(previous);
}

void dxWindowBase::MouseUp(int x, int y)
{
    if (!Pressed())
        return;
    // Capture is given up before the control hears of the release, so whatever the click starts
    // runs without it.
    ReleaseMouse();
    TrackUp(x, y);
}

void dxWindowBase::InvalidateControl(const dxRect& rect)
{
    if (!m_host)
        return;
    // A layered or shadowed window is marked as a whole; a plain one repaints just the given
    // rectangle.
    if (m_windowFlags & (kFlagLayered | kFlagShadow))
        m_host->InvalidateRect(nullptr);
    else
        m_host->InvalidateRect(&rect);
}

void dxWindowBase::UpdateNow()
{
    if (m_host)
        m_host->UpdateWindow();
}

void dxWindowBase::CaptureMouse()
{
    if (m_host)
        m_host->SetCapture();
}

void dxWindowBase::ReleaseMouse()
{
    if (m_host)
        m_host->ReleaseCapture();
}

void dxWindowBase::TrackMouse(int hoverMs)
{
    if (m_host)
        m_host->TrackMouse(hoverMs);
}

void dxWindowBase::ShowTooltip(const std::wstring& text)
{
    if (m_host)
        m_host->ShowTooltip(text);
}

void dxWindowBase::HideTooltip()
{
    if (m_host)
        m_host->HideTooltip();
}

void dxWindowBase::SetCursorShape(dxCursor cursor)
{
    if (m_host)
        m_host->SetCursor(cursor);
}

void dxWindowBase::Pause(int ms)
{
    if (m_sleeper)
        m_sleeper(ms);
}
