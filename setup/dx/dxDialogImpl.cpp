/*
 * Runs a window as a modal dialog with a nested message loop. DoModal disables the owner windows,
 * creates the dialog and dispatches messages until kModalRunning is cleared, the window is closed
 * or gone, or a quit arrives; Finish then restores the owners and destroys the window. EndDialog
 * and OnDetach do not leave the loop themselves: they clear the flag and post WM_NULL.
 */
#include "setup/dx/dxDialogImpl.h"

#include "setup/dx/dxUser.h"

#include <thread>

namespace {

// The nearest window in the chain that is not a child window.
dxHwnd ownerOf(dxHwnd parent)
{
    while (parent && (dxUser::GetStyle(parent) & WS_CHILD))
        parent = dxUser::GetParent(parent);
    return parent;
}

} // namespace

std::vector<dxHwnd> dxDialogImpl::DisableOwners(dxHwnd owner)
{
    std::vector<dxHwnd> disabled;
    dxHwnd top = owner;
    while (dxUser::GetParent(top))
        top = dxUser::GetParent(top);
    // When owner and top are the same window, the second pass finds it already disabled and does
    // not record it twice. Windows that were disabled beforehand are not recorded either, so they
    // stay disabled after the dialog.
    for (dxHwnd hwnd : {owner, top}) {
        if (hwnd && dxUser::IsWindowEnabled(hwnd)) {
            dxUser::EnableWindow(hwnd, false);
            disabled.push_back(hwnd);
        }
    }
    return disabled;
}

int dxDialogImpl::DoModal(dxHwnd parent, const std::wstring& title, const dxRect& rect)
{
    const dxHwnd owner = ownerOf(parent);
    const std::vector<dxHwnd> disabled = DisableOwners(owner);
    if (!Create(parent, nullptr, title, rect, WS_VISIBLE | WS_POPUP | WS_SYSMENU, 0)) {
        for (dxHwnd hwnd : disabled)
            dxUser::EnableWindow(hwnd, true);
        return -1;
    }
    // The loop compares with this copy, since a dispatched message may change m_hWnd.
    const dxHwnd self = m_hWnd;
    if (WindowFlags() & kFlagLayered)
        dxUser::SetExStyle(self, dxUser::GetExStyle(self) | WS_EX_LAYERED);
    m_modalFlags |= kModalRunning;
    dxMSG msg;
    for (;;) {
        if (!dxUser::GetMessage(msg)) {
            // The outer loop ends as well.
            dxUser::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        dxUser::DispatchMessage(msg);
        if ((msg.hwnd == self && msg.message == WM_CLOSE) || !(m_modalFlags & kModalRunning) ||
            !dxUser::IsWindow(self))
            break;
    }
    // Cleared before Finish, so that an OnDetach reached from DestroyWindow posts no stray
    // WM_NULL.
    m_modalFlags &= ~kModalRunning;
    Finish(owner, disabled);
    return m_result;
}

void dxDialogImpl::Finish(dxHwnd owner, const std::vector<dxHwnd>& disabled)
{
    const dxHwnd self = m_hWnd;
    if (self)
        dxUser::ShowWindow(self, SW_HIDE);
    // Owners are enabled before the dialog is destroyed, so activation can go back to a window
    // that accepts input.
    for (dxHwnd hwnd : disabled)
        dxUser::EnableWindow(hwnd, true);
    if (self && owner && dxUser::GetActiveWindow() == self)
        dxUser::SetActiveWindow(owner);
    if (self)
        dxUser::DestroyWindow(self);
    m_hWnd = 0;
}

void dxDialogImpl::EndDialog(int result)
{
    m_result = result;
    if (m_modalFlags & kModalRunning) {
        m_modalFlags &= ~kModalRunning;
        // Wakes a GetMessage that is waiting on an empty queue, so the loop gets to test the flag.
        dxUser::PostMessage(m_hWnd, WM_NULL);
    }
}

void dxDialogImpl::OnDetach()
{
    dxWindowImpl::OnDetach();
    if (m_modalFlags & kModalRunning) {
        m_modalFlags &= ~kModalRunning;
        dxUser::PostThreadMessage(std::this_thread::get_id(), WM_NULL);
    }
}
