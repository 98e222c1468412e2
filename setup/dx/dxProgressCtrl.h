#pragma once

#include "setup/dx/dxControl.h"

// A progress bar drawn by its style.
class dxProgressCtrl : public dxControl {
public:
    void Paint(dxDC& dc, const dxRect& clip) override;

    // The owner keeps the position within the range.
    void SetRange(int range) { m_range = range; }
    void SetPos(int pos);
    int Range() const { return m_range; }
    int Pos() const { return m_pos; }

private:
    int m_range = 0;
    int m_pos = 0;
};
