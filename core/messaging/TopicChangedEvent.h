#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// A room's topic changed; declared for the GUI, raised by nothing yet.
class ORVANCORE_API TopicChangedEvent : public OrvanEvent {
public:
    TopicChangedEvent();
    ~TopicChangedEvent() override;

    std::string body;
};
