#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// A room's count of messages still waiting in the server's offline store.
class ORVANCORE_API MsgOfflineCountEvent : public OrvanEvent {
public:
    MsgOfflineCountEvent();
    ~MsgOfflineCountEvent() override;

    std::string room_id;
    int32_t count = 0;
};
