#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// Where the conversation-opening functions send their requests: the
// conversation windows install themselves; tests install a recorder.
class IChatOpeners {
public:
    virtual ~IChatOpeners() = default;
    virtual void openSingleChat(uint32_t uid) = 0;
    // A group room made from the organisation group (or, for group id 0, from
    // the user ids), opened in a new window in its creating state.
    virtual void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) = 0;
    // The open conversation window of the room (the own-devices and customer
    // service windows included), or null; never creates one.
    virtual QWidget* chatWndOfRoom(const std::string& roomId) = 0;
};

// Installs the conversation windows (not owned; null: none) and returns the
// ones installed before, or null.
IChatOpeners* setChatOpeners(IChatOpeners* openers);

// Opens, or raises, the single chat with the user. Nothing opens while no
// conversation windows are installed.
void openSingleChat(uint32_t uid);
// Creates the group room and opens its window; nothing without openers.
void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId);
// Null while no conversation windows are installed.
QWidget* chatWndOfRoom(const std::string& roomId);
