/*
 * Stores what Add was given, so Click can post that message to that window; Add must therefore
 * come first.
 */
#include "setup/ovupd/TrayRecorder.h"

#include "setup/dx/dxUser.h"

bool TrayRecorder::Add(dxHwnd hwnd, const std::wstring& text, uint32_t callbackMessage, const dxBitmap* icon)
{
    ++adds;
    window = hwnd;
    tip = text.substr(0, 127);
    message = callbackMessage;
    hasIcon = icon != nullptr;
    return true;
}

void TrayRecorder::Click() const
{
    dxUser::PostMessage(window, message, 0, kLeftButtonUp);
}
