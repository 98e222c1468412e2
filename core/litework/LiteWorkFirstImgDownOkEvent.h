#pragma once

#include "core/client/OrvanEvent.h"

#include <cstdint>
#include <string>

// The first image of a work is in the cache.
class ORVANCORE_API LiteWorkFirstImgDownOkEvent : public OrvanEvent {
public:
    LiteWorkFirstImgDownOkEvent();
    ~LiteWorkFirstImgDownOkEvent() override;

    int64_t workid = 0;
    std::string path; // cache path of the image
};
