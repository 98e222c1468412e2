#pragma once

class dxLabel;
class dxProgressCtrl;

// The status label and progress bar of the updater's window: the download
// fills the bar to 50, the install from 50 to 100.
class UpgradeProgressView {
public:
    void Wire(dxLabel* status, dxProgressCtrl* bar);
    void ShowDownload(int percent);
    void ShowInstall(int percent);

    dxLabel* Status() const { return m_status; }
    dxProgressCtrl* Bar() const { return m_bar; }

private:
    void Show(const wchar_t* format, int percent);

    dxLabel* m_status = nullptr;
    dxProgressCtrl* m_bar = nullptr;
};
