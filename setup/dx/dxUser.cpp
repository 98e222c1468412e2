/*
 * Creates and destroys window records, routes messages to window procedures and runs the message
 * loop. Records sit in the dxUserState map and are reached by handle through Window, which answers
 * just for the owning thread; a handler may destroy a window during a send, so creation checks the
 * handle again afterwards. GetMessage loops over PeekMessage, which empties the thread's queue
 * first, answering sent messages on the spot, then makes due hovers and finally paints. The mutex
 * is not recursive, so it must be released before a lookup or a send, as both lock it again.
 */
#include "setup/dx/dxUser.h"

#include "setup/dx/dxDisplay.h"
#include "setup/dx/dxMessageQueue.h"
#include "setup/dx/dxNativeWindow.h"
#include "setup/dx/dxUserState_p.h"

#include <algorithm>
#include <chrono>
#include <utility>

dxUserState& dxUserState::Instance()
{
    static dxUserState state;
    return state;
}

// A window of another thread gives null just like an unknown handle, so records are touched by
// their owner alone. The pointer stays good after the lock is released, until DestroyWindow erases
// the map entry.
dxNativeWindow* dxUserState::Find(dxHwnd hwnd)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = windows.find(hwnd);
    if (it == windows.end() || it->second->thread != std::this_thread::get_id())
        return nullptr;
    return it->second.get();
}

bool dxUserState::OwnerThread(dxHwnd hwnd, std::thread::id& thread)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = windows.find(hwnd);
    if (it == windows.end())
        return false;
    thread = it->second->thread;
    return true;
}

// Returns handles instead of pointers, so callers can run handlers while walking the list and look
// each window up again. The map is ordered and handles count up, so older windows come first.
std::vector<dxHwnd> dxUserState::ThreadWindows()
{
    std::vector<dxHwnd> out;
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& w : windows)
        if (w.second->thread == std::this_thread::get_id())
            out.push_back(w.first);
    return out;
}

void dxUser::SetDisplay(dxDisplay* display)
{
    dxUserState::Instance().display = display;
}

dxDisplay* dxUser::Display()
{
    return dxUserState::Instance().display;
}

void dxUser::SetClock(Clock clock)
{
    dxUserState::Instance().clock = std::move(clock);
}

// Milliseconds from the injected clock, or from the steady clock while none is set. Hover
// deadlines are compared with this value, so a replacement clock must use the same unit.
int64_t dxUser::Now()
{
    auto& clock = dxUserState::Instance().clock;
    if (clock)
        return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void dxUser::SetWorkArea(const dxRect& area)
{
    dxUserState::Instance().workArea = area;
}

dxRect dxUser::WorkArea()
{
    return dxUserState::Instance().workArea;
}

// The first registration of a name stays: a duplicate, an empty name or a null procedure is
// refused and changes nothing.
bool dxUser::RegisterClass(const std::string& name, dxWndProc proc)
{
    auto& s = dxUserState::Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (name.empty() || !proc || s.classes.count(name))
        return false;
    s.classes[name] = proc;
    return true;
}

bool dxUser::IsClassRegistered(const std::string& name)
{
    auto& s = dxUserState::Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.classes.count(name) != 0;
}

dxHwnd dxUser::CreateWindowEx(uint32_t exStyle, const std::string& className, const std::wstring& title,
                              uint32_t style, const dxRect& rect, dxHwnd parent, void* params)
{
    auto& s = dxUserState::Instance();
    // Checked before the lock below is taken, because Window locks the same mutex. A parent owned
    // by another thread is refused too.
    if (parent && !Window(parent))
        return 0;
    dxHwnd hwnd = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto cls = s.classes.find(className);
        if (cls == s.classes.end())
            return 0;
        // Handles start at 1, which leaves 0 free to mean no window.
        hwnd = ++s.lastHandle;
        auto w = std::make_unique<dxNativeWindow>(hwnd, std::this_thread::get_id());
        w->className = className;
        w->title = title;
        w->proc = cls->second;
        // The window starts hidden even when WS_VISIBLE is asked for; ShowWindow at the end then
        // sees a real change and sends WM_SHOWWINDOW.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->parent = parent;
        w->rect = rect;
        w->enabled = !(style & WS_DISABLED);
        s.windows.emplace(hwnd, std::move(w));
    }
    if (s.display)
        s.display->WindowCreated(hwnd);
    dxCreateStruct cs{params, parent, rect, style, exStyle};
    const intptr_t lp = reinterpret_cast<intptr_t>(&cs);
    // WM_NCCREATE refuses with 0 and WM_CREATE with -1. The comma expression sends WM_NCCALCSIZE
    // between the two, and only if WM_NCCREATE agreed.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, lp) ||
        (SendMessage(hwnd, WM_NCCALCSIZE, 0, 0), SendMessage(hwnd, WM_CREATE, 0, lp) == -1)) {
        DestroyWindow(hwnd);
        return 0;
    }
    // A WM_CREATE handler may have destroyed its own window while still returning success.
    if (!IsWindow(hwnd))
        return 0;
    const dxRect r = GetWindowRect(hwnd);
    SendMessage(hwnd, WM_SIZE, 0, dxMakeLParam(r.Width(), r.Height()));
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : 0;
}

// False for a window of another thread or one already being destroyed.
bool dxUser::DestroyWindow(dxHwnd hwnd)
{
    auto& s = dxUserState::Instance();
    dxNativeWindow* w = Window(hwnd);
    if (!w || w->destroying)
        return false;
    // Set before anything is sent: a handler that calls DestroyWindow again gets false, so the
    // record stays valid until the erase below.
    w->destroying = true;
    // The list is a snapshot, and destroying one owned window can take others with it, hence the
    // fresh lookup for each handle.
    for (dxHwnd other : s.ThreadWindows())
        if (dxNativeWindow* o = Window(other); o && o->parent == hwnd)
            DestroyWindow(other);
    if (w->visible)
        ShowWindow(hwnd, SW_HIDE);
    const bool wasActive = s.active == hwnd;
    if (wasActive)
        s.active = 0;
    if (s.focus == hwnd)
        s.focus = 0;
    // Read now, because the record is gone by the time activation is passed on.
    const dxHwnd owner = w->parent;
    SendMessage(hwnd, WM_DESTROY);
    SendMessage(hwnd, WM_NCDESTROY);
    if (s.display)
        s.display->WindowDestroyed(hwnd);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.windows.erase(hwnd);
    }
    // An active window that goes hands activation to its owner.
    if (wasActive && IsWindowVisible(owner))
        SetActiveWindow(owner);
    return true;
}

bool dxUser::IsWindow(dxHwnd hwnd)
{
    auto& s = dxUserState::Instance();
    std::lock_guard<std::mutex> lock(s.mutex);
    return hwnd && s.windows.count(hwnd) != 0;
}

dxNativeWindow* dxUser::Window(dxHwnd hwnd)
{
    return dxUserState::Instance().Find(hwnd);
}

// Default answers for messages a window procedure does not handle. WM_NCCREATE gets 1 and
// WM_CREATE falls through to 0, so creation succeeds by default.
intptr_t dxUser::DefWindowProc(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE:
    case WM_NCACTIVATE:
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_PAINT:
        // Without this PeekMessage would make another WM_PAINT for the window each time the queue
        // is empty.
        w->dirty = false;
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETCURSOR:
        w->SetCursor(dxCursor::Arrow);
        return 0;
    case WM_SETICON: {
        intptr_t& slot = wp ? w->bigIcon : w->smallIcon;
        const intptr_t previous = slot;
        slot = lp;
        return previous;
    }
    case WM_SYSCOMMAND:
        // The low four bits are dropped before comparing, so 0xF012 is handled as 0xF010.
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE);
            break;
        case SC_MOVE:
            // The drag follows the pointer while the button stays down.
            if (w->buttonDown) {
                // Only arms the drag; the window starts moving in followDrag, once the pointer has
                // passed the threshold.
                w->dragArmed = true;
                ++w->dragStarts;
            }
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

// Returns the procedure replaced, so the caller can chain to it or restore it; null means nothing
// was changed.
dxWndProc dxUser::SetWindowProc(dxHwnd hwnd, dxWndProc proc)
{
    dxNativeWindow* w = Window(hwnd);
    if (!w || !proc)
        return nullptr;
    return std::exchange(w->proc, proc);
}

// On the owning thread the procedure runs directly, ahead of anything queued. From another thread
// the call blocks until the owner's PeekMessage has run the procedure and filled in the reply, so
// the owner must be pumping messages.
intptr_t dxUser::SendMessage(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp)
{
    if (dxNativeWindow* w = Window(hwnd))
        return w->proc(hwnd, msg, wp, lp);
    std::thread::id thread;
    if (!dxUserState::Instance().OwnerThread(hwnd, thread))
        return 0;
    return dxMessageQueue::ForThread(thread)->Send(dxMSG{hwnd, msg, wp, lp}).get();
}

bool dxUser::PostMessage(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp)
{
    std::thread::id thread;
    if (!dxUserState::Instance().OwnerThread(hwnd, thread))
        return false;
    dxMessageQueue::ForThread(thread)->Post(dxMSG{hwnd, msg, wp, lp});
    return true;
}

// The message carries handle 0, for which DispatchMessage finds no window, so the receiving loop
// has to act on it itself.
bool dxUser::PostThreadMessage(std::thread::id thread, uint32_t msg, uintptr_t wp, intptr_t lp)
{
    const auto queue = dxMessageQueue::Find(thread);
    if (!queue)
        return false;
    queue->Post(dxMSG{0, msg, wp, lp});
    return true;
}

void dxUser::PostQuitMessage(int code)
{
    dxMessageQueue::Current()->Quit(code);
}

bool dxUser::GetMessage(dxMSG& msg)
{
    auto& s = dxUserState::Instance();
    const auto queue = dxMessageQueue::Current();
    for (;;) {
        if (PeekMessage(msg))
            return msg.message != WM_QUIT;
        // Sleeps 50 ms at most, less when a hover is due sooner: deadlines 35 and 20 ms away give
        // 35, then 20, and one already past gives 0. The loop then peeks again.
        int wait = 50;
        for (dxHwnd hwnd : s.ThreadWindows())
            if (dxNativeWindow* w = Window(hwnd); w && w->hoverDeadline >= 0)
                wait = static_cast<int>(std::clamp<int64_t>(w->hoverDeadline - Now(), 0, wait));
        if (s.display)
            s.display->Pump(wait);
        else
            queue->WaitFor(std::chrono::milliseconds(wait));
    }
}

bool dxUser::PeekMessage(dxMSG& msg)
{
    auto& s = dxUserState::Instance();
    const auto queue = dxMessageQueue::Current();
    dxMessageQueue::Entry entry;
    while (queue->Take(entry)) {
        // An entry without a reply was posted and goes to the caller. One with a reply was sent
        // from another thread; it is dispatched here and never returned.
        if (!entry.reply) {
            msg = entry.msg;
            return true;
        }
        entry.reply->set_value(DispatchMessage(entry.msg));
    }
    const std::vector<dxHwnd> windows = s.ThreadWindows();
    for (dxHwnd hwnd : windows) {
        dxNativeWindow* w = Window(hwnd);
        if (w && w->hoverDeadline >= 0 && Now() >= w->hoverDeadline) {
            // Cleared first, so one deadline yields one WM_MOUSEHOVER.
            w->hoverDeadline = -1;
            msg = dxMSG{hwnd, WM_MOUSEHOVER, 0, dxMakeLParam(w->pointerX, w->pointerY)};
            return true;
        }
    }
    for (dxHwnd hwnd : windows) {
        dxNativeWindow* w = Window(hwnd);
        // The dirty flag is left set here; the paint handler clears it through ValidateRect or
        // DefWindowProc.
        if (w && w->dirty && w->visible) {
            msg = dxMSG{hwnd, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

intptr_t dxUser::DispatchMessage(const dxMSG& msg)
{
    dxNativeWindow* w = Window(msg.hwnd);
    return w ? w->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam) : 0;
}

// Paint handlers must validate their window, or the queue never runs dry and this loop does not
// end.
int dxUser::PumpPending()
{
    int count = 0;
    dxMSG msg;
    while (PeekMessage(msg)) {
        if (msg.message == WM_QUIT) {
            // Put back with its exit code so that the outer GetMessage loop ends too. The break is
            // needed, as the next peek could take the same message again.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessage(msg);
        ++count;
    }
    return count;
}
