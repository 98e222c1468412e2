#pragma once

#include <string>

// Room addresses. Pushes that change local state are taken only from the
// address form of their kind of room.
class ConferenceAddress {
public:
    // A room JID "<node>@conference.<service domain>" with a node and no resource.
    static bool IsRoom(const std::string& jid);
    // A bulletin room JID "<group id>@bulletin.<service domain>" exactly as the
    // group id makes it: decimal, no resource.
    static bool IsBulletinRoom(const std::string& jid);
};
