#pragma once

#include "setup/dx/dxWindowImpl.h"

#include <vector>

// A skinned window run as a modal dialog.
class dxDialogImpl : public dxWindowImpl {
public:
    enum : uint32_t { kFlagDialog = 0x1 };

    dxDialogImpl() { AddWindowFlags(kFlagDialog); }

    // Disables the owner, shows the dialog and runs its messages until it is
    // closed, ended, destroyed or the queue quits; then enables what it
    // disabled. The dialog's result; -1 when the window could not be made.
    int DoModal(dxHwnd parent, const std::wstring& title, const dxRect& rect);
    // Stores the result and ends a running modal loop.
    void EndDialog(int result);
    int Result() const { return m_result; }

protected:
    // A dialog destroyed while its loop runs ends the loop.
    void OnDetach() override;

private:
    // Disables the owner and the top of its owner chain; returns what it disabled.
    static std::vector<dxHwnd> DisableOwners(dxHwnd owner);
    void Finish(dxHwnd owner, const std::vector<dxHwnd>& disabled);

    int m_result = 0;
};
