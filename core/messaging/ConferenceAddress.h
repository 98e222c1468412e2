#pragma once

#include <string>

// Room notices change local state: they are taken only from rooms of the
// conference service.
class ConferenceAddress {
public:
    // A room JID "<node>@conference.<service domain>" with a node and no resource.
    static bool IsRoom(const std::string& jid);
};
