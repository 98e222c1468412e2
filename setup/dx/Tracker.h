#pragma once

#include <cstdint>
#include <vector>

class dxControl;

// Mouse tracking over a list of controls: finds the control under the pointer
// and hands it enter, leave, move, press and release events.
class Tracker {
public:
    virtual ~Tracker() = default;

    void TrackMove(int x, int y);
    void TrackDown(int x, int y);
    void TrackUp(int x, int y);
    void TrackDoubleClick(int x, int y);
    void TrackHover();
    void TrackLeave();
    void TrackWheel(intptr_t extra, int x, int y);

    dxControl* Hovered() const { return m_hovered; }
    dxControl* Pressed() const { return m_pressed; }

protected:
    // The first visible member's innermost control under the point.
    dxControl* HitMembers(int x, int y) const;
    // Forgets the hovered and pressed controls (their controls are going away).
    void ResetTracking();

    std::vector<dxControl*> m_members;

private:
    dxControl* m_hovered = nullptr;
    dxControl* m_pressed = nullptr;
    bool m_tracking = false;
};
