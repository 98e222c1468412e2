#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// An image of a reply was uploaded (error 33) or failed (35, texts empty).
class ORVANCORE_API LiteWorkReplyUpImgEvent : public OrvanEvent {
public:
    LiteWorkReplyUpImgEvent();
    ~LiteWorkReplyUpImgEvent() override;

    std::string localpath; // the uploaded file
    std::string url;       // the server's URL of the image
    std::string cachepath; // the image's cache copy
};
