#pragma once

#include "core/client/OrvanEvent.h"
#include "core/messaging/P2PFtInfo.h"

#include <string>

// A report on a direct transfer this client sends.
class ORVANCORE_API P2PFtSendEvent : public OrvanEvent {
public:
    P2PFtSendEvent();
    ~P2PFtSendEvent() override;

    std::string room_id;
    Orvan::P2PFtSendInfo info;
};
