#pragma once

#include "setup/dx/dxPanel.h"

// A container that places its children by offset or centring in its content rectangle.
class dxCanvas : public dxPanel {
public:
    dxControl* HitTest(int x, int y) override;
    void SetRect(const dxRect& rect) override;
    void Paint(dxDC& dc, const dxRect& clip) override;

    // The rect less the padding.
    dxRect ContentRect() const;
};
