#pragma once

#include "core/client/OrvanEvent.h"
#include "core/litework/LwRecords.h"

#include <cstdint>

// The images of a work being sent: one more uploaded (error 34), an upload
// failed (35), or all uploaded and the work stored to be posted (0).
class ORVANCORE_API LiteWorkSendEvent : public OrvanEvent {
public:
    LiteWorkSendEvent();
    ~LiteWorkSendEvent() override;

    int32_t total = 0;   // images to upload
    int32_t current = 0; // images uploaded so far
    LWCORE::LW_ARTICLE_DATA work;
};
