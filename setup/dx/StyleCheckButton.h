#pragma once

#include "setup/dx/Style.h"

// A check box or radio button: an icon per state and checked state, then the caption.
class Style_checkButton : public Style {
public:
    void Load(uint32_t hash, const char* value) override;
    void Draw(dxDC& dc, dxControl& control) override;

private:
    // Icons by [checked][pressed, hovered, disabled, up].
    Image* m_icons[2][4] = {{nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
    dxColor m_textColor = 0;
    uint8_t m_iconGap = 8;
};
