#pragma once

#include "setup/dx/dxMsg.h"

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class dxDisplay;
class dxNativeWindow;
struct dxBitmap;

// The native window layer: window classes, windows with their styles and
// properties, per-thread message queues with posted and sent messages, paint
// and hover messages made when a queue runs dry, layered content, and mouse
// input (from a display or synthesised). Windows belong to the thread that
// made them; posting and IsWindow work from any thread.
class dxUser {
public:
    using Clock = std::function<int64_t()>;

    // Seams: the display (none: headless), the clock hover times are measured
    // with (milliseconds), the screen's work area.
    static void SetDisplay(dxDisplay* display);
    static dxDisplay* Display();
    static void SetClock(Clock clock);
    static int64_t Now();
    static void SetWorkArea(const dxRect& area);
    static dxRect WorkArea();

    static bool RegisterClass(const std::string& name, dxWndProc proc);
    static bool IsClassRegistered(const std::string& name);

    // Sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and shows the window
    // when the style says WS_VISIBLE. 0 when the class is unknown, the parent
    // is not a window, or WM_NCCREATE or WM_CREATE refuse.
    static dxHwnd CreateWindowEx(uint32_t exStyle, const std::string& className, const std::wstring& title,
                                 uint32_t style, const dxRect& rect, dxHwnd parent, void* params);
    // Destroys the owned windows first, then sends WM_DESTROY and WM_NCDESTROY.
    static bool DestroyWindow(dxHwnd hwnd);
    static bool IsWindow(dxHwnd hwnd);
    // The record of a window of the calling thread; null otherwise.
    static dxNativeWindow* Window(dxHwnd hwnd);

    static intptr_t DefWindowProc(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp);
    static dxWndProc SetWindowProc(dxHwnd hwnd, dxWndProc proc);

    static intptr_t SendMessage(dxHwnd hwnd, uint32_t msg, uintptr_t wp = 0, intptr_t lp = 0);
    static bool PostMessage(dxHwnd hwnd, uint32_t msg, uintptr_t wp = 0, intptr_t lp = 0);
    static bool PostThreadMessage(std::thread::id thread, uint32_t msg, uintptr_t wp = 0, intptr_t lp = 0);
    static void PostQuitMessage(int code);
    // Waits for the next message; false for WM_QUIT.
    static bool GetMessage(dxMSG& msg);
    // Takes the next message without waiting; false when there is none.
    static bool PeekMessage(dxMSG& msg);
    static intptr_t DispatchMessage(const dxMSG& msg);
    // Dispatches what is there now; a WM_QUIT found is put back. Returns the count.
    static int PumpPending();

    static bool ShowWindow(dxHwnd hwnd, int cmd);
    // Returns whether the window was disabled before.
    static bool EnableWindow(dxHwnd hwnd, bool enable);
    static bool IsWindowEnabled(dxHwnd hwnd);
    static bool IsWindowVisible(dxHwnd hwnd);
    static bool IsIconic(dxHwnd hwnd);
    static dxHwnd GetParent(dxHwnd hwnd);
    static dxHwnd GetActiveWindow();
    static dxHwnd SetActiveWindow(dxHwnd hwnd);
    static dxHwnd SetFocus(dxHwnd hwnd);
    static dxHwnd GetFocus();
    static bool SetWindowPos(dxHwnd hwnd, const dxRect& rect);
    static dxRect GetWindowRect(dxHwnd hwnd);
    static dxRect GetClientRect(dxHwnd hwnd);
    static uint32_t GetStyle(dxHwnd hwnd);
    static void SetStyle(dxHwnd hwnd, uint32_t style);
    static uint32_t GetExStyle(dxHwnd hwnd);
    static void SetExStyle(dxHwnd hwnd, uint32_t exStyle);
    static bool SetProp(dxHwnd hwnd, const std::string& name, void* value);
    static void* GetProp(dxHwnd hwnd, const std::string& name);
    static void* RemoveProp(dxHwnd hwnd, const std::string& name);
    static bool SetRoundRegion(dxHwnd hwnd, const dxRect& rect, int cornerW, int cornerH);

    static void InvalidateRect(dxHwnd hwnd);
    // Validates the update region (BeginPaint and EndPaint).
    static void ValidateRect(dxHwnd hwnd);
    // Sends WM_PAINT now when something is invalid.
    static bool UpdateWindow(dxHwnd hwnd);
    // Shows the bitmap as the window's per-pixel-alpha content; layered windows only.
    static bool UpdateLayeredWindow(dxHwnd hwnd, const dxBitmap& content);
    static bool CreateTooltip(dxHwnd hwnd, int maxWidth);

    // Mouse input in client coordinates, as a display reports it.
    static void MouseMove(dxHwnd hwnd, int x, int y);
    static void MouseDown(dxHwnd hwnd, int x, int y);
    static void MouseUp(dxHwnd hwnd, int x, int y);
    static void MouseDoubleClick(dxHwnd hwnd, int x, int y);
    static void MouseWheel(dxHwnd hwnd, int delta, int x, int y);
    static void MouseLeave(dxHwnd hwnd);
    // A press, release at the same point, then the messages dispatched.
    static void Click(dxHwnd hwnd, int x, int y);
};
