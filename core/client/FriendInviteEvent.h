#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/DirectoryRecords.h"

// Another user asks to become a friend.
class ORVANCORE_API FriendInviteEvent : public OrvanEvent {
public:
    FriendInviteEvent();
    ~FriendInviteEvent() override;

    Orvan::FriendInvite invite;
};
