#pragma once

#include "core/client/OrvanEvent.h"
#include "core/messaging/P2PFtInfo.h"

#include <string>

// A report on a direct transfer offered to this client.
class ORVANCORE_API P2PFtRecvEvent : public OrvanEvent {
public:
    P2PFtRecvEvent();
    ~P2PFtRecvEvent() override;

    std::string room_id;
    Orvan::P2PFtRecvInfo info;
};
