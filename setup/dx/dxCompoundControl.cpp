/*
 * Forwards mouse events to the matching Tracker calls, so that a control can track members of its
 * own. Enter has no case: the move that TrackMove sends right after it finds the member.
 */
#include "setup/dx/dxCompoundControl.h"

void dxCompoundControl::OnEvent(const dxEvent& event)
{
    switch (event.code) {
    case dxEvtMove:
        TrackMove(event.x, event.y);
        break;
    case dxEvtHover:
        TrackHover();
        break;
    case dxEvtLeave:
        TrackLeave();
        break;
    case dxEvtWheel:
        TrackWheel(event.extra, event.x, event.y);
        break;
    case dxEvtButtonDown:
        TrackDown(event.x, event.y);
        break;
    case dxEvtButtonUp:
        TrackUp(event.x, event.y);
        break;
    case dxEvtDoubleClick:
        TrackDoubleClick(event.x, event.y);
        break;
    default:
        break;
    }
}
