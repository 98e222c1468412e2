#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>

// An avatar download ended; the error code tells how.
class ORVANCORE_API UserPhotoUpdateEvent : public OrvanEvent {
public:
    UserPhotoUpdateEvent();
    ~UserPhotoUpdateEvent() override;

    uint32_t uid = 0;
};
