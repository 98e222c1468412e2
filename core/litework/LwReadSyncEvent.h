#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>

// Another device of the user read a work or a reply.
class ORVANCORE_API LwReadSyncEvent : public OrvanEvent {
public:
    LwReadSyncEvent();
    ~LwReadSyncEvent() override;

    int32_t lwtype = 0;
    int64_t workid = 0;
    int64_t replyid = 0;
};
