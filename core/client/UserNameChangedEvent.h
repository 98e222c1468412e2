/*
 * Carries a user's uid and new name to the receivers of client events.
 */
#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A user's name changed.
class ORVANCORE_API UserNameChangedEvent : public OrvanEvent {
public:
    UserNameChangedEvent();
    ~UserNameChangedEvent() override;

    uint32_t uid = 0;
    std::string name;
};
