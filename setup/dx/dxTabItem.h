#pragma once

#include "setup/dx/dxButton.h"

#include <memory>
#include <vector>

// One tab of a tab control: a button with a page.
class dxTabItem : public dxButton {
public:
    ~dxTabItem() override;

    // The last page given is the page; earlier ones stay owned but unused.
    void SetPage(std::unique_ptr<dxControl> page);
    dxControl* Page() const { return m_pages.empty() ? nullptr : m_pages.back().get(); }

protected:
    void OnButtonDown() override;

private:
    std::vector<std::unique_ptr<dxControl>> m_pages;
};
