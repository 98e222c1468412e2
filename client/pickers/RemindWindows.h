#pragma once

#include <QString>

#include <cstdint>
#include <string>

// The windows that the reminder popup opens outside this component: the
// conversations by room type and the validation window's pages. The main
// window implements it and installs it with MsgRemindWnd::setWindows.
class RemindWindows {
public:
    virtual ~RemindWindows() = default;

    // Opens or raises the room's conversation; creating the window marks the
    // room read and removes its reminder. ownName tells a group window that
    // the name is the room's own.
    virtual bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name,
                                    bool ownName) = 0;
    // The validation window on its friend or organisation page (0: nothing
    // selected), shown and raised.
    virtual void showFriendRequest(uint32_t uid) = 0;
    virtual void showOrgInvite(uint32_t orgId) = 0;
};
