#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>
#include <vector>

// Members of a room were removed (0), added (1) or replaced by the server's list (2);
// a failed change carries its error code and no uids.
class ORVANCORE_API RoomMemberChangedEvent : public OrvanEvent {
public:
    explicit RoomMemberChangedEvent(int32_t change);
    ~RoomMemberChangedEvent() override;

    int32_t change; // Orvan::DATA_CHANGE_TYPE
    std::string room_id;
    std::vector<uint32_t> uids;
    uint32_t operator_uid = 0; // who made the change, 0 when unknown
};
