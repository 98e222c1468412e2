/*
 * Carries the uids whose friend requests were removed, so one event can report several removals at
 * once.
 */
#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <vector>

// Friend requests were removed.
class ORVANCORE_API FriendInviteDelEvent : public OrvanEvent {
public:
    FriendInviteDelEvent();
    ~FriendInviteDelEvent() override;

    std::vector<uint32_t> uids;
};
