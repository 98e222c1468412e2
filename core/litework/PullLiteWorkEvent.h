#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <vector>

// Works of a pull; only one of the four lists is filled per event.
class ORVANCORE_API PullLiteWorkEvent : public OrvanEvent {
public:
    PullLiteWorkEvent();
    ~PullLiteWorkEvent() override;

    std::vector<int64_t> works;
    std::vector<int64_t> changedworks;
    std::vector<int64_t> hiddenworks;
    std::vector<int64_t> removedworks;
};
