#pragma once

#include "setup/dx/Tracker.h"
#include "setup/dx/dxControl.h"

// A control that tracks the mouse over its members (tab controls, windows).
class dxCompoundControl : public dxControl, public Tracker {
public:
    void OnEvent(const dxEvent& event) override;
};
