#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/DirectoryRecords.h"

// A profile reply updated a user's information.
class ORVANCORE_API UserInfoUpdateEvent : public OrvanEvent {
public:
    UserInfoUpdateEvent();
    ~UserInfoUpdateEvent() override;

    Orvan::UserInfo info;
};
