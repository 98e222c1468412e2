#pragma once

#include "core/client/OrvanEvent.h"

// The daily-log templates were fetched.
class ORVANCORE_API LwPullLogTplResultEvent : public OrvanEvent {
public:
    LwPullLogTplResultEvent();
    ~LwPullLogTplResultEvent() override;
};
