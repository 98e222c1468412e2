#include "setup/dx/dxTabItem.h"

#include "setup/dx/dxTabControl.h"

dxTabItem::~dxTabItem() = default;

void dxTabItem::SetPage(std::unique_ptr<dxControl> page)
{
    page->SetParent(this);
    m_pages.push_back(std::move(page));
}

void dxTabItem::OnButtonDown()
{
    dxButton::OnButtonDown();
    // Windows hand the press to the tab itself; its tab control switches pages.
    if (auto* tabs = dynamic_cast<dxTabControl*>(m_parent))
        tabs->OnTabPressed(this);
}
