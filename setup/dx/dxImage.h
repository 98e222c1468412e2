#pragma once

#include "setup/dx/dxControl.h"

class Image;

// A skin picture at its own size at the control's top-left corner.
class dxImage : public dxControl {
public:
    dxControl* HitTest(int x, int y) override;
    void Paint(dxDC& dc, const dxRect& clip) override;
    void SetAttribute(uint32_t hash, const char* value) override;

    Image* Picture() const { return m_image; }

private:
    Image* m_image = nullptr;
};
