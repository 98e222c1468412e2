#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/msgdb/MsgRecords.h"

// The newest message of an active room, as stored; for a group room read_state holds
// the read state of the room's own messages when it changed, else it is empty.
class ORVANCORE_API MsgRecvedLatestEvent : public OrvanEvent {
public:
    MsgRecvedLatestEvent();
    ~MsgRecvedLatestEvent() override;

    Orvan::RoomMsg msg;
    Orvan::MsgReadStateMap read_state;
};
