#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/DirectoryRecords.h"

// An invitation into an organisation group arrived.
class ORVANCORE_API OrgInviteEvent : public OrvanEvent {
public:
    OrgInviteEvent();
    explicit OrgInviteEvent(const Orvan::OrgInvite& invite);
    ~OrgInviteEvent() override;

    Orvan::OrgInvite invite;
};
