#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/DirectoryRecords.h"

#include <cstdint>

// A friend was added, removed or changed.
class ORVANCORE_API FriendChangedEvent : public OrvanEvent {
public:
    FriendChangedEvent();
    ~FriendChangedEvent() override;

    int32_t change = Orvan::DATA_CHANGED; // Orvan::DATA_CHANGE_TYPE
    Orvan::FriendInfo info;
};
