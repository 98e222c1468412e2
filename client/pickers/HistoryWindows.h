#pragma once

#include <QString>

#include <string>

// The bulletin detail windows, which the message manager opens outside this
// component; conversations open through the shell's openChatByRoomType. The
// window that owns the bulletin details implements it and installs it with
// MsgMgrWnd::setWindows.
class HistoryWindows {
public:
    virtual ~HistoryWindows() = default;

    // Opens or raises the detail window of the bulletin message; a new one
    // with flag 0 shows the text.
    virtual bool openBulletinDetail(int flag, const std::string& text, const std::string& msgId) = 0;
};
