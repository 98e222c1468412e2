#pragma once

#include "setup/dx/IMessageMap.h"
#include "setup/dx/dxWindow.h"

// The native side of a skinned window: the window procedure that finds the
// object through the window property "dxwptr" and hands it the messages.
class dxWindowImplRoot : public IMessageMap, public dxWindow {
public:
    static intptr_t WindowProc(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp);

    void OnFinalMessage(dxHwnd) override {}

protected:
    // The previous window procedure with this window's handle.
    intptr_t DefaultProc(uint32_t msg, uintptr_t wp, intptr_t lp);
    // The native window was made for this object, or is about to go.
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Detaches the object from a native window that outlives it.
    void DetachNative();

    dxWndProc m_prevProc = &dxUser_DefWindowProc;

private:
    static intptr_t dxUser_DefWindowProc(dxHwnd hwnd, uint32_t msg, uintptr_t wp, intptr_t lp);
};
