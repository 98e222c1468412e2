/*
 * Pairs a work id with a list of user ids, so a handler can match readers to their work.
 */
#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <vector>

// Who has read a work.
class ORVANCORE_API LwWorReadResultEvent : public OrvanEvent {
public:
    LwWorReadResultEvent();
    ~LwWorReadResultEvent() override;

    int64_t workid = 0;
    std::vector<uint32_t> readuids;
};
