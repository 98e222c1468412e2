#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// An organisation was added, removed or changed. Removal fills only the root
// group id; addition and change also the organisation's name.
class ORVANCORE_API OrgChangedEvent : public OrvanEvent {
public:
    explicit OrgChangedEvent(Orvan::DATA_CHANGE_TYPE change);
    ~OrgChangedEvent() override;

    Orvan::DATA_CHANGE_TYPE change;
    unsigned root_grpid = 0;
    std::string name;
};
