#pragma once

#include "setup/dx/dxMsg.h"

// Holds a native window handle.
class dxWindow {
public:
    dxHwnd GetHwnd() const { return m_hWnd; }

protected:
    dxHwnd m_hWnd = 0;
};
