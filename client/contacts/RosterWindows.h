#pragma once

#include <cstdint>
#include <string>

// The windows that the friend tree opens outside this component: the own
// devices' conversation, the history window, the validation window and the
// delete-friend confirmation. The main window implements it and hands it to
// the friend tree controller when it makes it.
class RosterWindows {
public:
    virtual ~RosterWindows() = default;

    virtual void openDeviceChat() = 0;
    // The history window on the room, shown and raised.
    virtual void showRoomHistory(int roomType, const std::string& roomId) = 0;
    // The validation window on its friend page (0: nothing selected), raised.
    virtual void showFriendRequest(uint32_t uid) = 0;
    // The delete-friend confirmation over the main window, run modally; it
    // removes the friend itself when confirmed.
    virtual void confirmDelFriend(uint32_t uid) = 0;
};
