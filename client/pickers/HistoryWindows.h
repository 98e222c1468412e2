#pragma once

#include <QString>

#include <string>

// The windows that the message manager opens outside this component: the
// conversations by room type and the bulletin detail windows. The main
// window implements it and installs it with MsgMgrWnd::setWindows.
class HistoryWindows {
public:
    virtual ~HistoryWindows() = default;

    // Opens or raises the room's conversation; false for a room type that
    // has none.
    virtual bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                                    bool ownName) = 0;
    // Opens or raises the detail window of the bulletin message; a new one
    // with flag 0 shows the text.
    virtual bool openBulletinDetail(int flag, const std::string& text, const std::string& msgId) = 0;
};
