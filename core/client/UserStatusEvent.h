#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>

// A user's presence: available on a PC, on a phone.
class ORVANCORE_API UserStatusEvent : public OrvanEvent {
public:
    UserStatusEvent();
    ~UserStatusEvent() override;

    uint32_t uid = 0;
    bool pc = false;
    bool phone = false;
};
