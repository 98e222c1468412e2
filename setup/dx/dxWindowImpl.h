#pragma once

#include "setup/dx/dxWindowImplBase.h"

// A top-level skinned window without caption or frame.
class dxWindowImpl : public dxWindowImplBase {
public:
    enum : uint32_t { kFlagSizing = 0x4 };

    // Registers the class when needed ("DXWindow" when className is null) and
    // creates the native window. False when registration or creation fails.
    bool Create(dxHwnd parent, const char* className, const std::wstring& title, const dxRect& rect,
                uint32_t style, uint32_t exStyle) override;
    bool HandleMessage(uint32_t msg, uintptr_t wp, intptr_t lp, intptr_t& result) override;
};
