#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A room became active (1), or the server no longer knows it (0).
class ORVANCORE_API RoomActiveEvent : public OrvanEvent {
public:
    RoomActiveEvent();
    ~RoomActiveEvent() override;

    std::string room_id;
    int32_t active = 1;
};
