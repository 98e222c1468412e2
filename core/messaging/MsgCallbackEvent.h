#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A stored message was recalled.
class ORVANCORE_API MsgCallbackEvent : public OrvanEvent {
public:
    MsgCallbackEvent();
    ~MsgCallbackEvent() override;

    std::string room_id;
    std::string msg_id;
    uint32_t sender_uid = 0; // who sent and recalled it
};
