#pragma once

#include "core/client/OrvanEvent.h"

// The session went offline, with the reason.
class ORVANCORE_API OfflineEvent : public OrvanEvent {
public:
    OfflineEvent();
    ~OfflineEvent() override;

    Orvan::OFFLINE reason = Orvan::OFFLINE_OTHER;
};
