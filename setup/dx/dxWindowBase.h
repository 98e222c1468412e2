#pragma once

#include "setup/dx/dxCompoundControl.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class dxWindowHost;

// What a skinned window is to its controls and to the layout loader: the
// window's attributes from the layout, its control tree, the id table, the
// focused control, and the way to its native side (dxWindowHost). Mouse input
// arrives through the Mouse* calls, painting through Layout and Paint.
class dxWindowBase : public dxCompoundControl {
public:
    enum : uint32_t { kFlagLayered = 0x1000, kFlagShadow = 0x2000 };
    using Sleeper = std::function<void(int ms)>;

    dxWindowBase();
    ~dxWindowBase() override;

    // Native side; none until the window exists.
    void AttachHost(dxWindowHost* host) { m_host = host; }
    dxWindowHost* Host() const { return m_host; }
    bool IsWindow() const { return m_host != nullptr; }

    // Layout loading.
    void SetWindowAttribute(uint32_t hash, const char* value);
    void AddRootControl(std::unique_ptr<dxControl> root);
    void AddControl(dxControl* control) { m_allControls.push_back(control); }
    void RegisterId(int id, dxControl* control) { m_ids.emplace(id, control); }
    // Forgets the controls listed from index first on (a layout that failed).
    void DropControlsFrom(size_t first);
    // Drops every control.
    void ClearControls();

    dxControl* FindControl(int id) const;
    const std::vector<dxControl*>& AllControls() const { return m_allControls; }
    dxControl* RootControl() const { return m_roots.empty() ? nullptr : m_roots.front().get(); }

    // The rect is the client rect; top-level controls get it less the border.
    void Layout(const dxRect& rect);
    void Paint(dxDC& dc, const dxRect& clip) override;

    // Mouse input in client coordinates, as the native window reports it.
    void MouseMove(int x, int y) { TrackMove(x, y); }
    void MouseDown(int x, int y) { TrackDown(x, y); }
    void MouseUp(int x, int y);
    void MouseDoubleClick(int x, int y) { TrackDoubleClick(x, y); }
    void MouseWheel(intptr_t extra, int x, int y) { TrackWheel(extra, x, y); }
    void MouseHover() { TrackHover(); }
    void MouseLeave() { TrackLeave(); }

    // For controls: repaint requests and the native facilities.
    void InvalidateControl(const dxRect& rect);
    void UpdateNow();
    void CaptureMouse();
    void ReleaseMouse();
    void TrackMouse(int hoverMs);
    void ShowTooltip(const std::wstring& text);
    void HideTooltip();
    void SetCursorShape(dxCursor cursor);
    // Animation pauses; replaceable so tests step the animation themselves.
    void Pause(int ms);
    void SetSleeper(Sleeper sleeper) { m_sleeper = std::move(sleeper); }

    dxControl* FocusedControl() const { return m_focused; }
    void SetFocusedControl(dxControl* control) { m_focused = control; }

    uint32_t WindowFlags() const { return m_windowFlags; }
    void AddWindowFlags(uint32_t flags) { m_windowFlags |= flags; }
    // Forgets the initial size before a layout is loaded.
    void ResetInitialSize() { m_initWidth = m_initHeight = 0; }
    int InitialWidth() const { return m_initWidth; }
    int InitialHeight() const { return m_initHeight; }
    const uint8_t* Border() const { return m_border; }
    const uint8_t* RoundCorner() const { return m_roundCorner; }
    const int* ShadowMargins() const { return m_shadow; }
    Style* BackgroundStyle() const { return m_background; }

private:
    dxWindowHost* m_host = nullptr;
    std::vector<std::unique_ptr<dxControl>> m_roots;
    std::vector<dxControl*> m_allControls;
    std::map<int, dxControl*> m_ids;
    dxControl* m_focused = nullptr;
    Sleeper m_sleeper;
    uint32_t m_windowFlags = 0;
    int m_initWidth = 0;
    int m_initHeight = 0;
    uint8_t m_border[4] = {0, 0, 0, 0};
    uint8_t m_roundCorner[2] = {0, 0};
    int m_shadow[4] = {0, 0, 0, 0};
    Style* m_background = nullptr;
};
