#pragma once

#include "core/client/OrvanEvent.h"
#include "core/db/msgdb/MsgRecords.h"

#include <cstdint>
#include <string>

// Own messages were read: in a single chat (room type 1) up to msg_id; in a group
// room (2) read_state holds the read state of each own message and msg_id is empty.
class ORVANCORE_API MsgSentReadEvent : public OrvanEvent {
public:
    MsgSentReadEvent();
    ~MsgSentReadEvent() override;

    std::string room_id;
    std::string msg_id;
    int32_t room_type = 0; // Orvan::ROOM_TYPE
    Orvan::MsgReadStateMap read_state;
};
