#pragma once

#include "setup/dx/dxTypes.h"

#include <cstdint>

// Window messages, styles and commands of the native window layer, with the
// numeric values the toolkit's windows were written against.
using dxHwnd = uintptr_t;
using dxWndProc = intptr_t (*)(dxHwnd, uint32_t message, uintptr_t wparam, intptr_t lparam);

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_SETCURSOR = 0x0020,
    WM_SETICON = 0x0080,
    WM_NCCREATE = 0x0081,
    WM_NCDESTROY = 0x0082,
    WM_NCCALCSIZE = 0x0083,
    WM_NCHITTEST = 0x0084,
    WM_NCACTIVATE = 0x0086,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_MOUSEWHEEL = 0x020A,
    WM_MOUSEHOVER = 0x02A1,
    WM_MOUSELEAVE = 0x02A3,
    WM_USER = 0x0400,
    // WM_COMMAND reflected to the control that sent it.
    WM_REFLECT_COMMAND = 0x2111,
};

enum : uint32_t {
    WS_POPUP = 0x80000000,
    WS_CHILD = 0x40000000,
    WS_MINIMIZE = 0x20000000,
    WS_VISIBLE = 0x10000000,
    WS_DISABLED = 0x08000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_BORDER = 0x00800000,
    WS_DLGFRAME = 0x00400000,
    WS_SYSMENU = 0x00080000,
    WS_THICKFRAME = 0x00040000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_EX_LAYERED = 0x00080000,
};

enum : uint32_t {
    SC_MOVE = 0xF010,
    SC_MINIMIZE = 0xF020,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
    HTCLIENT = 1,
    HTCAPTION = 2,
};

enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };

struct dxMSG {
    dxHwnd hwnd = 0;
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// What WM_NCCREATE and WM_CREATE carry in lparam.
struct dxCreateStruct {
    void* createParams = nullptr;
    dxHwnd parent = 0;
    dxRect rect;
    uint32_t style = 0;
    uint32_t exStyle = 0;
};

inline intptr_t dxMakeLParam(int low, int high)
{
    return static_cast<intptr_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(low & 0xFFFF));
}
// The low and high 16 bits of lparam as signed numbers (pointer positions).
inline int dxLowSigned(intptr_t lp)
{
    return static_cast<int16_t>(lp & 0xFFFF);
}
inline int dxHighSigned(intptr_t lp)
{
    return static_cast<int16_t>((lp >> 16) & 0xFFFF);
}
