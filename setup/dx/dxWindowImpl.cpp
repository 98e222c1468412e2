/*
 * Creates the native top-level window and keeps the system's own frame out of play by answering
 * hit tests and, unless minimised, frame activation itself; other messages go on to the base
 * class.
 */
#include "setup/dx/dxWindowImpl.h"

#include "setup/dx/dxUser.h"

bool dxWindowImpl::Create(dxHwnd parent, const char* className, const std::wstring& title, const dxRect& rect,
                          uint32_t style, uint32_t exStyle)
{
    const std::string name = className ? className : "DXWindow";
    if (!dxUser::IsClassRegistered(name) && !dxUser::RegisterClass(name, &dxWindowImplRoot::WindowProc))
        return false;
    // WindowProc casts the creation pointer back to dxWindowImplRoot, so it must be passed as
    // exactly that type.
    if (!dxUser::CreateWindowEx(exStyle, name, title, style, rect, parent,
                                static_cast<dxWindowImplRoot*>(this)))
        return false;
    if (style & WS_THICKFRAME)
        AddWindowFlags(kFlagSizing);
    // Checked after creation, because a layout loaded during WM_CREATE may have set the flag.
    if (WindowFlags() & kFlagLayered)
        dxUser::SetExStyle(m_hWnd, dxUser::GetExStyle(m_hWnd) | WS_EX_LAYERED);
    return true;
}

bool dxWindowImpl::HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result)
{
    if (msg == WM_NCHITTEST) {
        result = HTCLIENT;
        return true;
    }
    if (msg == WM_NCACTIVATE && !dxUser::IsIconic(m_hWnd)) {
        result = !wp;
        return true;
    }
    return dxWindowImplBase::HandleMessage(msg, wp, lp, result);
}
