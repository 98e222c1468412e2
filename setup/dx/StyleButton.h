#pragma once

#include "setup/dx/Image.h"
#include "setup/dx/Style.h"

// A push button or tab face: one picture per state and a centred caption.
class Style_button : public Style {
public:
    void Load(uint32_t hash, const char* value) override;
    void Draw(dxDC& dc, dxControl& control) override;

private:
    Image* m_up = nullptr;
    Image* m_over = nullptr;
    Image* m_focus = nullptr;
    Image* m_down = nullptr;
    Image* m_disabled = nullptr;
    dxColor m_textColor = 0;
    bool m_downOffset = false;
    dxScaleGrid m_grid;
};
