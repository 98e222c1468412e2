// Window state of the native window layer: showing, enabling, activation,
// geometry, styles, properties, regions, painting and layered content.
#include "setup/dx/dxUser.h"

#include "setup/dx/dxDisplay.h"
#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/dxUserState_p.h"

namespace {

// Null when running headless, so callers test it before each use.
dxDisplay* display()
{
    return dxUserState::Instance().display;
}

} // namespace

// Returns whether the window was visible before, not whether the call worked. Showing marks the
// window for repainting even if it was visible already.
bool dxUser::ShowWindow(dxHwnd hwnd, int cmd)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    const bool wasVisible = w->visible;
    bool activate = false;
    switch (cmd) {
    case SW_HIDE:
        w->visible = false;
        break;
    case SW_MINIMIZE:
        // A minimised window still counts as visible; the separate flag is what keeps it from
        // being activated below.
        w->visible = true;
        w->minimised = true;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        w->visible = true;
        w->minimised = false;
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        w->visible = true;
        break;
    // Other commands, SW_SHOW among them, leave the minimised flag alone, so showing a minimised
    // window neither restores nor activates it.
    default:
        w->visible = true;
        activate = true;
        break;
    }
    if (w->visible != wasVisible)
        SendMessage(hwnd, WM_SHOWWINDOW, w->visible ? 1 : 0, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, so the old pointer can't be used
    // without a new lookup.
    if (!(w = Window(hwnd)))
        return wasVisible;
    if (w->visible)
        w->dirty = true;
    if (display())
        display()->WindowShown(hwnd, w->visible, w->minimised);
    if (activate && !w->minimised)
        SetActiveWindow(hwnd);
    return wasVisible;
}

// The flag is what mouse input tests: moves, presses, double clicks and wheel turns are dropped
// while it is false, but a release still gets through to end a press.
bool dxUser::EnableWindow(dxHwnd hwnd, bool enable)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    const bool wasDisabled = !w->enabled;
    w->enabled = enable;
    return wasDisabled;
}

bool dxUser::IsWindowEnabled(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w && w->enabled;
}

bool dxUser::IsWindowVisible(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w && w->visible;
}

bool dxUser::IsIconic(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w && w->minimised;
}

// Gives 0 both for a window without an owner and for a handle the calling thread doesn't own.
dxHwnd dxUser::GetParent(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w ? w->parent : 0;
}

dxHwnd dxUser::GetActiveWindow()
{
    return dxUserState::Instance().active;
}

// Returns the window active before, also when nothing changes because the handle is unknown or
// already active.
dxHwnd dxUser::SetActiveWindow(dxHwnd hwnd)
{
    auto& s = dxUserState::Instance();
    const dxHwnd previous = s.active;
    if (previous == hwnd || !Window(hwnd))
        return previous;
    // The old window is told while it is still recorded as active, the new one after the switch,
    // so GetActiveWindow names the receiver in both handlers. The lookup skips 0.
    if (Window(previous))
        SendMessage(previous, WM_NCACTIVATE, 0, 0);
    s.active = hwnd;
    SendMessage(hwnd, WM_NCACTIVATE, 1, 0);
    return previous;
}

dxHwnd dxUser::SetFocus(dxHwnd hwnd)
{
    auto& s = dxUserState::Instance();
    const dxHwnd previous = s.focus;
    if (Window(hwnd) && previous != hwnd) {
        // Stored before the send, so a WM_SETFOCUS handler that calls GetFocus sees its own
        // window; the previous holder travels in wp.
        s.focus = hwnd;
        SendMessage(hwnd, WM_SETFOCUS, previous, 0);
    }
    return previous;
}

dxHwnd dxUser::GetFocus()
{
    return dxUserState::Instance().focus;
}

// Sends WM_MOVE and WM_SIZE only for what changed. Going from {0,0,100,50} to {10,0,110,50} keeps
// the size 100 by 50, so just WM_MOVE is sent and no repaint is requested.
bool dxUser::SetWindowPos(dxHwnd hwnd, const dxRect& rect)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    const dxRect old = w->rect;
    if (old == rect)
        return true;
    // Stored before the messages, so handlers that ask for the rectangle get the new one.
    w->rect = rect;
    if (display())
        display()->WindowMoved(hwnd, rect);
    if (old.left != rect.left || old.top != rect.top)
        SendMessage(hwnd, WM_MOVE, 0, dxMakeLParam(rect.left, rect.top));
    if (old.Width() != rect.Width() || old.Height() != rect.Height()) {
        // Looked up again because the WM_MOVE handler may have destroyed the window; the send
        // below then just returns 0.
        if (dxNativeWindow* still = Window(hwnd))
            still->dirty = true;
        SendMessage(hwnd, WM_SIZE, 0, dxMakeLParam(rect.Width(), rect.Height()));
    }
    return true;
}

dxRect dxUser::GetWindowRect(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w ? w->rect : dxRect{};
}

// There is no frame to subtract: a window at {100,50,300,200} has the client area {0,0,200,150}.
dxRect dxUser::GetClientRect(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w ? dxRect{0, 0, w->rect.Width(), w->rect.Height()} : dxRect{};
}

uint32_t dxUser::GetStyle(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    if (!w)
        return 0;
    // Visible, disabled and minimised live in their own flags and are merged into the style on
    // reading.
    uint32_t style = w->style;
    if (w->visible)
        style |= WS_VISIBLE;
    if (!w->enabled)
        style |= WS_DISABLED;
    if (w->minimised)
        style |= WS_MINIMIZE;
    return style;
}

void dxUser::SetStyle(dxHwnd hwnd, uint32_t style)
{
    // Drops the state bits, so writing back a value from GetStyle can't show, enable or minimise
    // anything; ShowWindow and EnableWindow do that.
    if (dxNativeWindow* w = Window(hwnd))
        w->style = style & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE);
}

uint32_t dxUser::GetExStyle(dxHwnd hwnd)
{
    const dxNativeWindow* w = Window(hwnd);
    return w ? w->exStyle : 0;
}

void dxUser::SetExStyle(dxHwnd hwnd, uint32_t exStyle)
{
    if (dxNativeWindow* w = Window(hwnd))
        w->exStyle = exStyle;
}

bool dxUser::SetProp(dxHwnd hwnd, const std::string& name, void* value)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    w->props[name] = value;
    return true;
}

// Null means no such property, no such window, or a stored null; the three look alike.
void* dxUser::GetProp(dxHwnd hwnd, const std::string& name)
{
    const dxNativeWindow* w = Window(hwnd);
    if (!w)
        return nullptr;
    const auto it = w->props.find(name);
    return it == w->props.end() ? nullptr : it->second;
}

// Hands back the stored pointer without freeing it, since the map holds plain void pointers and
// owns nothing behind them.
void* dxUser::RemoveProp(dxHwnd hwnd, const std::string& name)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return nullptr;
    void* value = GetProp(hwnd, name);
    w->props.erase(name);
    return value;
}

bool dxUser::SetRoundRegion(dxHwnd hwnd, const dxRect& rect, int cornerW, int cornerH)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    w->hasRegion = true;
    w->region = rect;
    w->regionCornerW = cornerW;
    w->regionCornerH = cornerH;
    // The rectangle is unchanged here; the call is how the display hears of the new region.
    if (display())
        display()->WindowMoved(hwnd, w->rect);
    return true;
}

// Just sets a flag, so several calls before the next paint collapse into one WM_PAINT, made by
// PeekMessage once the queue is empty and the window visible.
void dxUser::InvalidateRect(dxHwnd hwnd)
{
    if (dxNativeWindow* w = Window(hwnd))
        w->dirty = true;
}

void dxUser::ValidateRect(dxHwnd hwnd)
{
    if (dxNativeWindow* w = Window(hwnd))
        w->dirty = false;
}

// Paints at once instead of waiting for the queue to empty. True means the window exists, even if
// nothing was painted.
bool dxUser::UpdateWindow(dxHwnd hwnd)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    if (w->dirty && w->visible)
        SendMessage(hwnd, WM_PAINT);
    return true;
}

bool dxUser::UpdateLayeredWindow(dxHwnd hwnd, const dxBitmap& content)
{
    dxNativeWindow* w = Window(hwnd);
    // Without WS_EX_LAYERED the call fails and the earlier content stays.
    if (!w || !(w->exStyle & WS_EX_LAYERED))
        return false;
    w->content = content;
    ++w->contentUpdates;
    if (display())
        display()->ContentUpdated(hwnd);
    return true;
}

bool dxUser::CreateTooltip(dxHwnd hwnd, int maxWidth)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return false;
    w->hasTooltip = true;
    w->tooltipMaxWidth = maxWidth;
    // A new tooltip starts inactive; calling again replaces the width and deactivates it.
    w->tooltipActive = false;
    return true;
}
