#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A room update renamed a room.
class ORVANCORE_API RoomNameChangedEvent : public OrvanEvent {
public:
    RoomNameChangedEvent();
    ~RoomNameChangedEvent() override;

    std::string room_id;
    std::string name;          // the new name
    uint32_t operator_uid = 0; // who renamed it, 0 when unknown
};
