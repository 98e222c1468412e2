#pragma once

#include "setup/dx/Image.h"
#include "setup/dx/Style.h"

// A picture drawn over a whole rectangle, stretched or by its scale grid.
class Style_background : public Style {
public:
    void Load(uint32_t hash, const char* value) override;
    void DrawRect(dxDC& dc, const dxRect& rect) override;
    void Draw(dxDC& dc, dxControl& control) override;

private:
    Image* m_img = nullptr;
    dxScaleGrid m_grid;
};
