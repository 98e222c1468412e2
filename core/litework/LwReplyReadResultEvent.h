#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>

// The server took the read mark of a reply.
class ORVANCORE_API LwReplyReadResultEvent : public OrvanEvent {
public:
    LwReplyReadResultEvent();
    ~LwReplyReadResultEvent() override;

    int64_t workid = 0;
    int64_t replyid = 0;
};
