#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// Outcome of an own message: acknowledged (OK), timed out, or its upload failed.
class ORVANCORE_API MsgSendResultEvent : public OrvanEvent {
public:
    MsgSendResultEvent();
    ~MsgSendResultEvent() override;

    std::string room_id;
    std::string msg_id;
    bool show_grp_read = false; // the stored version allows the group read state
};
