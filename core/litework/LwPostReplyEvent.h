#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>

// A reply could not be posted.
class ORVANCORE_API LwPostReplyEvent : public OrvanEvent {
public:
    LwPostReplyEvent();
    ~LwPostReplyEvent() override;

    int64_t value1 = 0;
    int64_t value2 = 0;
    int32_t result = 0;
};
