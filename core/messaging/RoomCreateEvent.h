#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// A group room was created, or its creation failed (error code set).
class ORVANCORE_API RoomCreateEvent : public OrvanEvent {
public:
    RoomCreateEvent();
    ~RoomCreateEvent() override;

    std::string request_id; // id returned by CreateRoom or CreateRoomByGroup
    std::string room_id;    // the new room; empty on failure
};
