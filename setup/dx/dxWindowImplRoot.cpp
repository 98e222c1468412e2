/*
 * Connects native messages to a C++ object. WM_NCCREATE brings the object's pointer, which is
 * stored as a window property; later messages find the object there, and whatever HandleMessage
 * declines goes to the previous procedure. The connection ends either with WM_NCDESTROY or through
 * DetachNative.
 */
#include "setup/dx/dxWindowImplRoot.h"

#include "setup/dx/dxUser.h"

namespace {
constexpr const char* kProp = "dxwptr";
} // namespace

intptr_t dxWindowImplRoot::dxUser_DefWindowProc(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp)
{
    return dxUser::DefWindowProc(hwnd, msg, wp, lp);
}

intptr_t dxWindowImplRoot::WindowProc(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp)
{
    dxWindowImplRoot* self = nullptr;
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const dxCreateStruct*>(lp);
        self = static_cast<dxWindowImplRoot*>(cs->createParams);
        if (self) {
            dxUser::SetProp(hwnd, kProp, self);
            self->m_hWnd = hwnd;
            self->OnAttach();
        }
    } else {
        self = static_cast<dxWindowImplRoot*>(dxUser::GetProp(hwnd, kProp));
    }
    if (!self)
        return dxUser::DefWindowProc(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        const dxWndProc previous = self->m_prevProc;
        const intptr_t result = previous(hwnd, msg, wp, lp);
        dxUser::RemoveProp(hwnd, kProp);
        dxUser::SetWindowProc(hwnd, previous);
        self->OnDetach();
        self->m_hWnd = 0;
        // Comes last because an override may delete the object; only a local is used after it.
        self->OnFinalMessage(hwnd);
        return result;
    }
    intptr_t result = 0;
    if (self->HandleMessage(msg, wp, lp, result))
        return result;
    return self->m_prevProc(hwnd, msg, wp, lp);
}

intptr_t dxWindowImplRoot::DefaultProc(uint32_t msg, uintptr_t wp, intptr_t lp)
{
    return m_prevProc(m_hWnd, msg, wp, lp);
}

void dxWindowImplRoot::DetachNative()
{
    const dxHwnd hwnd = m_hWnd;
    if (!hwnd || !dxUser::Window(hwnd))
        return;
    // With the property gone, the messages that DestroyWindow causes no longer reach the object,
    // which may already be in its destructor.
    dxUser::RemoveProp(hwnd, kProp);
    dxUser::SetWindowProc(hwnd, m_prevProc);
    OnDetach();
    m_hWnd = 0;
    dxUser::DestroyWindow(hwnd);
}
