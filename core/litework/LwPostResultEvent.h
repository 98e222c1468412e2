#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// The server's answer to a posted work; the outcome is in result, not in the error code.
class ORVANCORE_API LwPostResultEvent : public OrvanEvent {
public:
    LwPostResultEvent();
    ~LwPostResultEvent() override;

    int32_t result = 0;   // 0 accepted, -1 failed
    int64_t workid = 0;   // the server's id; 0 when the post failed
    std::string myworkid; // the local id
};
