#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// A stored message was removed.
class ORVANCORE_API MsgRemovedEvent : public OrvanEvent {
public:
    MsgRemovedEvent();
    ~MsgRemovedEvent() override;

    std::string room_id;
    std::string msg_id;
};
