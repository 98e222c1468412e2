#pragma once

#include "setup/dx/dxButton.h"

// A caption drawn as a link: blue, underlined while hovered or pressed, hand cursor.
class dxLinkButton : public dxButton {
public:
    void Paint(dxDC& dc, const dxRect& clip) override;
    bool SetCursor() override;
};
