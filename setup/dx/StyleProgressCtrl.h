#pragma once

#include "setup/dx/Image.h"
#include "setup/dx/Style.h"

// A progress bar: a background picture and a bar picture as wide as the position.
class Style_progressCtrl : public Style {
public:
    void Load(uint32_t hash, const char* value) override;
    void Draw(dxDC& dc, dxControl& control) override;

private:
    Image* m_bkgnd = nullptr;
    Image* m_foregnd = nullptr;
    dxScaleGrid m_grid;
};
