/*
 * Turns mouse input into events for the controls in m_members. TrackMove finds the control under
 * the pointer and, when it has changed, sends leave to the old one and enter to the new one before
 * the move. TrackDown records the pressed control and captures the mouse if there is an owner;
 * TrackUp ends that. Hover, wheel and leave go to the control last recorded as hovered. The
 * pointers are plain, so ResetTracking must run before those controls are destroyed.
 */
#include "setup/dx/Tracker.h"

#include "setup/dx/dxControl.h"
#include "setup/dx/dxWindowBase.h"

namespace {

constexpr int kHoverMs = 500;

void send(dxControl* control, int code, int x = 0, int y = 0, intptr_t extra = 0)
{
    dxEvent event;
    event.code = code;
    event.x = x;
    event.y = y;
    event.extra = extra;
    control->OnEvent(event);
}

void hideTooltipOf(dxControl* control)
{
    if (!control->Tooltip().empty() && control->Owner())
        control->Owner()->HideTooltip();
}

} // namespace

dxControl* Tracker::HitMembers(int x, int y) const
{
    // Earlier members win where two overlap; null entries are allowed and skipped.
    for (dxControl* member : m_members) {
        if (!member || !member->IsVisible())
            continue;
        if (dxControl* hit = member->HitTest(x, y))
            return hit;
    }
    return nullptr;
}

void Tracker::ResetTracking()
{
    m_hovered = nullptr;
    m_pressed = nullptr;
    m_tracking = false;
}

void Tracker::TrackMove(int x, int y)
{
    // A captured control gets the moves even when the pointer is outside it, and m_hovered stays
    // as it was.
    if (m_pressed && m_pressed->HasState(dxStateCapture)) {
        send(m_pressed, dxEvtMove, x, y);
        return;
    }
    dxControl* hit = HitMembers(x, y);
    if (hit != m_hovered) {
        if (m_hovered) {
            hideTooltipOf(m_hovered);
            send(m_hovered, dxEvtLeave, x, y);
        }
        if (hit) {
            // Tooltips and hover tracking go through the owner, so a control without one takes its
            // parent's.
            if (!hit->Owner() && hit->Parent())
                hit->SetOwner(hit->Parent()->Owner());
            if (hit->Owner()) {
                hit->Owner()->TrackMouse(kHoverMs);
                m_tracking = true;
            }
            send(hit, dxEvtEnter, x, y);
        }
        m_hovered = hit;
    }
    if (hit)
        send(hit, dxEvtMove, x, y);
}

void Tracker::TrackDown(int x, int y)
{
    dxControl* hit = HitMembers(x, y);
    if (!hit)
        return;
    hideTooltipOf(hit);
    m_pressed = hit;
    // Without an owner there is no capture, but the press is recorded and its release still
    // delivered.
    if (hit->Owner() && !hit->HasState(dxStateCapture)) {
        hit->Owner()->CaptureMouse();
        hit->SetState(dxStateCapture, true);
    }
    send(hit, dxEvtButtonDown, x, y);
}

void Tracker::TrackUp(int x, int y)
{
    if (!m_pressed)
        return;
    dxControl* pressed = m_pressed;
    if (pressed->HasState(dxStateCapture)) {
        if (pressed->Owner())
            pressed->Owner()->ReleaseMouse();
        pressed->SetState(dxStateCapture, false);
    }
    // Capture has ended by now, but Pressed() still names the control while it handles the
    // release.
    send(pressed, dxEvtButtonUp, x, y);
    m_pressed = nullptr;
    // Hovering stood still during capture; this move brings it up to date and sends leave and
    // enter if the pointer ended elsewhere.
    TrackMove(x, y);
}

void Tracker::TrackDoubleClick(int x, int y)
{
    dxControl* hit = HitMembers(x, y);
    // No capture is taken here, but recording the control lets TrackUp deliver the release that
    // follows. A miss clears the old one.
    m_pressed = hit;
    if (hit)
        send(hit, dxEvtDoubleClick, x, y);
}

void Tracker::TrackHover()
{
    if (!m_hovered)
        return;
    if (!m_hovered->Tooltip().empty() && m_hovered->Owner())
        m_hovered->Owner()->ShowTooltip(m_hovered->Tooltip());
    send(m_hovered, dxEvtHover);
}

void Tracker::TrackLeave()
{
    m_tracking = false;
    if (!m_hovered)
        return;
    hideTooltipOf(m_hovered);
    send(m_hovered, dxEvtLeave);
    m_hovered = nullptr;
}

void Tracker::TrackWheel(intptr_t extra, int x, int y)
{
    if (m_hovered)
        send(m_hovered, dxEvtWheel, x, y, extra);
}
