#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// An image of a reply was downloaded; declared for the GUI, raised by nothing yet.
class ORVANCORE_API ReplyImgLoadOkEvent : public OrvanEvent {
public:
    ReplyImgLoadOkEvent();
    ~ReplyImgLoadOkEvent() override;

    std::string path; // the image file
    std::string url;
};
