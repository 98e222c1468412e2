#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// Progress of the image uploads of a composed bulletin.
class ORVANCORE_API ImagesUploadReportEvent : public OrvanEvent {
public:
    ImagesUploadReportEvent();
    ~ImagesUploadReportEvent() override;

    std::string room_id;
    std::string msg_id;
    int32_t total = 0;
    int32_t done = 0; // images handled so far
};
