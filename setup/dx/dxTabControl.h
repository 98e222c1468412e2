#pragma once

#include "setup/dx/dxCompoundControl.h"

#include <memory>
#include <vector>

class dxTabItem;

// Tabbed pages: a strip of tabs and the current tab's page.
class dxTabControl : public dxCompoundControl {
public:
    enum Placement { kTop = 0, kLeft = 1, kRight = 2, kBottom = 3 };
    static constexpr int kStepPauseMs = 15;

    dxTabControl();
    ~dxTabControl() override;

    void AddTab(std::unique_ptr<dxTabItem> tab);
    int TabCount() const { return static_cast<int>(m_tabs.size()); }
    dxTabItem* Tab(int index) const;
    dxControl* CurrentPage() const { return m_members[0]; }
    int CurrentIndex() const { return m_current; }
    int Placement() const { return m_placement; }

    // Selects a tab; returns the previous index (unchanged for an invalid or the current index).
    int Select(int index);
    // A press on one of the tabs: selects it and, with the strip on top, redraws in steps.
    void OnTabPressed(dxTabItem* tab);

    dxControl* HitTest(int x, int y) override;
    void OnEvent(const dxEvent& event) override;
    void SetRect(const dxRect& rect) override;
    void Paint(dxDC& dc, const dxRect& clip) override;
    void SetAttribute(uint32_t hash, const char* value) override;

private:
    void Redraw();

    std::vector<std::unique_ptr<dxTabItem>> m_tabs;
    int m_stripThickness = 0;
    int m_tabOffset = 0;
    int m_current = -1;
    int m_placement = kTop;
};
