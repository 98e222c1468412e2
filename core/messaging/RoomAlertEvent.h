#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A room's notification switches as the server reported them.
class ORVANCORE_API RoomAlertEvent : public OrvanEvent {
public:
    RoomAlertEvent();
    ~RoomAlertEvent() override;

    std::string room_id;
    int32_t alert = 1;
    int32_t vibrate = 1;
};
