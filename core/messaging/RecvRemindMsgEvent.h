#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// A reminder message arrived.
class ORVANCORE_API RecvRemindMsgEvent : public OrvanEvent {
public:
    RecvRemindMsgEvent();
    ~RecvRemindMsgEvent() override;

    std::string from; // sender address of the reminder
};
