#pragma once

#include "setup/dx/dxMsg.h"

#include <string>

class dxDC;

// What a native window's procedure hands its messages to.
class IMessageMap {
public:
    virtual ~IMessageMap() = default;
    // True when handled, with the window procedure's result in result.
    virtual bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) = 0;
    virtual bool Create(dxHwnd parent, const char* className, const std::wstring& title, const dxRect& rect,
                        uint32_t style, uint32_t exStyle) = 0;
    // Called after the native window is gone.
    virtual void OnFinalMessage(dxHwnd hwnd) = 0;
    virtual void Layout(dxDC& dc, const dxRect& rect) = 0;
};
