#pragma once

#include <cstdint>

// Where the conversation-opening functions send their requests: the
// conversation windows install themselves; tests install a recorder.
class IChatOpeners {
public:
    virtual ~IChatOpeners() = default;
    virtual void openSingleChat(uint32_t uid) = 0;
};

// Installs the conversation windows (not owned; null: none) and returns the
// ones installed before, or null.
IChatOpeners* setChatOpeners(IChatOpeners* openers);

// Opens, or raises, the single chat with the user. Nothing opens while no
// conversation windows are installed.
void openSingleChat(uint32_t uid);
