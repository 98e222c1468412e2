#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// A room's unread count may have changed; the count is in the store.
class ORVANCORE_API MsgUnreadCountEvent : public OrvanEvent {
public:
    MsgUnreadCountEvent();
    ~MsgUnreadCountEvent() override;

    std::string room_id;
};
