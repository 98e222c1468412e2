#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

// What the shell (main window, user session) and the chat views ask of
// windows and models that live in the components above them (contacts,
// dialogs, pickers). Each of those fills in its entries where its component
// is linked in, which the program does for every component; an empty entry
// does nothing. GUI thread.
struct ShellWindows {
    // The about window.
    std::function<void()> showAbout;
    // Ticks or unticks the open settings window's reminder box and stores
    // the setting through it; false when no settings window is open.
    std::function<bool(bool on)> setSettingsMsgRemind;
    // Switches the open unread-reminder popup on or off.
    std::function<void(bool on)> setRemindPopupEnabled;
    // Hides or shows the message details in the open unread-reminder popup.
    std::function<void(bool on)> setRemindPopupHideDetail;
    // The new-room picker ("创建群聊", 100 people at most), brought back with
    // its picks while it is open.
    std::function<void()> showNewRoomPicker;
    // The forwarding picker on a stored message, or on an attachment's file
    // row, shown (one picker; a new request replaces what it forwards).
    std::function<void(const std::string& msgId)> relayMessage;
    std::function<void(int fileId)> relayFile;
    // The recent-sessions row of the room shows an own message just sent
    // from elsewhere (kind, summary text, time in ms, message id).
    std::function<void(const std::string& roomId, int kind, const QString& text, uint64_t time,
                       const std::string& msgId)>
        updateSession;
    // The room's row, when listed, reads its latest message again.
    std::function<void(const std::string& roomId)> refreshSession;
    // The forced-offline notice, with the text of the user's recorded reason.
    std::function<void()> showOfflineNotice;
};

ShellWindows& shellWindows();
