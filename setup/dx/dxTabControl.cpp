/*
 * Shows one page at a time under or beside a strip of tabs. m_tabs owns the tabs, while m_members
 * holds plain pointers for hit testing: the current page in slot 0 and tab i in slot i + 1. A
 * button press goes through OnEvent to OnTabPressed, which calls Select and, for a top strip,
 * repaints in timed steps. SetRect places tabs and page, and selects the first tab if none is
 * selected yet.
 */
#include "setup/dx/dxTabControl.h"

#include "setup/dx/dxDC.h"
#include "setup/dx/dxHash.h"
#include "setup/dx/dxTabItem.h"
#include "setup/dx/dxValue.h"
#include "setup/dx/dxWindowBase.h"

#include <cstring>

dxTabControl::dxTabControl()
{
    // Slot 0: the current page, borrowed from its tab.
    m_members.push_back(nullptr);
}

dxTabControl::~dxTabControl()
{
    m_members[0] = nullptr;
}

void dxTabControl::AddTab(std::unique_ptr<dxTabItem> tab)
{
    tab->SetParent(this);
    m_members.push_back(tab.get());
    m_tabs.push_back(std::move(tab));
}

dxTabItem* dxTabControl::Tab(int index) const
{
    return index >= 0 && index < TabCount() ? m_tabs[static_cast<size_t>(index)].get() : nullptr;
}

int dxTabControl::Select(int index)
{
    const int previous = m_current;
    // An index that is out of range or already current changes nothing and sends no notification.
    if (index < 0 || index >= TabCount() || index == m_current)
        return previous;
    if (dxTabItem* old = Tab(m_current))
        old->SetState(dxStateChecked, false);
    dxTabItem* tab = Tab(index);
    tab->SetState(dxStateChecked, true);
    // Page and index are both updated before Notify, so a listener sees the new selection.
    m_members[0] = tab->Page();
    m_current = index;
    Notify(dxNotifySelChanged, this);
    if (CanInvalidate()) {
        // The new page may not have been placed yet; setting the same rectangle again lays it out.
        SetRect(m_rect);
        Invalidate();
    }
    return previous;
}

void dxTabControl::Redraw()
{
    SetRect(m_rect);
    Invalidate();
    if (m_owner)
        m_owner->UpdateNow();
}

void dxTabControl::OnTabPressed(dxTabItem* tab)
{
    int index = -1;
    for (int i = 0; i < TabCount(); ++i)
        if (Tab(i) == tab)
            index = i;
    if (index < 0 || index == m_current)
        return;
    Select(index);
    if (m_placement != kTop)
        return;
    const int w = m_rect.Width();
    // For w = 300 step starts at 155 and total runs 155, 232, 270, 289, 298, 302: five redraws
    // with a pause, then a last one without. total sets only the number of redraws, and the test
    // for step != 0 ends the loop once halving reaches zero.
    int step = (w + 10) / 2;
    int total = step;
    while (total < w && step != 0) {
        Redraw();
        if (m_owner)
            m_owner->Pause(kStepPauseMs);
        step /= 2;
        total += step;
    }
    if (total > w)
        Redraw();
}

dxControl* dxTabControl::HitTest(int x, int y)
{
    // The current page first, then the tabs.
    return HitMembers(x, y);
}

void dxTabControl::OnEvent(const dxEvent& event)
{
    dxCompoundControl::OnEvent(event);
    if (event.code != dxEvtButtonDown)
        return;
    // A press on something other than a tab, such as a control on the page, fails the cast and is
    // ignored.
    if (auto* tab = dynamic_cast<dxTabItem*>(Pressed()))
        OnTabPressed(tab);
}

void dxTabControl::SetRect(const dxRect& rect)
{
    m_rect = rect;
    // Select may call SetRect again, but m_current is set by then, so the recursion ends. Without
    // tabs it does nothing and the page stays null.
    if (m_current < 0)
        Select(0);
    dxControl* page = m_members[0];
    if (m_placement == kTop) {
        int x = rect.left + m_tabOffset;
        for (const auto& tab : m_tabs) {
            const int right = x + tab->Width();
            // Tabs that do not fit whole are not placed and keep their old rectangles. With left
            // 0, right 150, offset 10 and two tabs 80 wide, the first takes 10 to 90 and the
            // second would end at 170, so placing stops.
            if (right > rect.right)
                break;
            tab->SetRect(dxRect{x, rect.top, right, rect.top + m_stripThickness});
            x = right;
        }
        if (page)
            page->SetRect(dxRect{rect.left, rect.top + m_stripThickness, rect.right, rect.bottom});
    } else if (m_placement == kLeft) {
        int y = rect.top + m_tabOffset;
        for (const auto& tab : m_tabs) {
            const int bottom = y + tab->Height();
            if (bottom > rect.bottom)
                break;
            tab->SetRect(dxRect{rect.left, y, rect.left + m_stripThickness, bottom});
            y = bottom;
        }
        if (page)
            page->SetRect(dxRect{rect.left + m_stripThickness, rect.top, rect.right, rect.bottom});
    }
}

void dxTabControl::Paint(dxDC& dc, const dxRect& clip)
{
    for (const auto& tab : m_tabs)
        if (tab->Rect().Intersects(clip))
            tab->Paint(dc, clip);
    dxControl* page = m_members[0];
    if (!page || !page->Rect().Intersects(clip))
        return;
    // Keeps the page's drawing inside this control; the old clip is put back for whatever is
    // painted next.
    const dxRect previous = dc.SetClip(dc.Clip().Intersected(m_rect));
    page->Paint(dc, clip.Intersected(m_rect));
    dc.SetClip(previous);
}

void dxTabControl::SetAttribute(uint32_t hash, const char* value)
{
    switch (hash) {
    case "tabPlacement"_dxh:
        // An unknown value leaves the placement as it was.
        if (std::strcmp(value, "left") == 0)
            m_placement = kLeft;
        else if (std::strcmp(value, "right") == 0)
            m_placement = kRight;
        else if (std::strcmp(value, "bottom") == 0)
            m_placement = kBottom;
        break;
    case "tabHeight"_dxh:
        m_stripThickness = dxValue::Int(value);
        break;
    case "tabOffset"_dxh:
        m_tabOffset = dxValue::Int(value);
        break;
    default:
        break;
    }
}
