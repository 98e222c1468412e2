#pragma once

#include "setup/dx/dxDisplay.h"
#include "setup/dx/dxUser.h"

#include <deque>
#include <functional>

// A display whose wait runs the test's next step, as a user acting while the
// modal loop waits; without steps left it ends the loop with a quit.
class ScriptedDisplay : public dxDisplay {
public:
    void WindowCreated(dxHwnd) override {}
    void WindowDestroyed(dxHwnd) override {}
    void WindowShown(dxHwnd, bool, bool) override {}
    void WindowMoved(dxHwnd, const dxRect&) override {}
    void ContentUpdated(dxHwnd) override {}
    void TooltipChanged(dxHwnd) override {}
    void CursorChanged(dxHwnd) override {}
    void Wake() override {}
    void Pump(int) override
    {
        if (steps.empty()) {
            ranDry = true;
            dxUser::PostQuitMessage(99);
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
    std::deque<std::function<void()>> steps;
    bool ranDry = false;
};
