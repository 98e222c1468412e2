/*
 * Shows one percentage on both the bar and the label, skipping whichever control is null.
 */
#include "setup/ovupd/UpgradeProgressView.h"

#include "setup/dx/dxLabel.h"
#include "setup/dx/dxProgressCtrl.h"

#include <cwchar>

void UpgradeProgressView::Wire(dxLabel* status, dxProgressCtrl* bar)
{
    m_status = status;
    m_bar = bar;
    // Positions are overall percentages, with the install already shifted by the caller.
    if (m_bar)
        m_bar->SetRange(100);
}

void UpgradeProgressView::ShowDownload(int percent)
{
    Show(L"正在下载更新，已完成%d%%", percent);
}

void UpgradeProgressView::ShowInstall(int percent)
{
    Show(L"正在安装更新，已完成%d%%", percent);
}

void UpgradeProgressView::Show(const wchar_t* format, int percent)
{
    if (m_bar)
        m_bar->SetPos(percent);
    wchar_t text[100];
    // The doubled percent sign prints one: 40 ends the text with "40%".
    std::swprintf(text, 100, format, percent);
    if (m_status)
        m_status->SetText(text);
}
