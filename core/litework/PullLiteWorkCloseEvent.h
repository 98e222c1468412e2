#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>

// A work was closed or deleted.
class ORVANCORE_API PullLiteWorkCloseEvent : public OrvanEvent {
public:
    PullLiteWorkCloseEvent();
    ~PullLiteWorkCloseEvent() override;

    int64_t workid = 0;
};
