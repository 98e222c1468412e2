#pragma once

#include "core/client/OrvanEvent.h"

#include <string>

// The result of a login, with the reason of a failed IM login (a TLS failure
// names the certificate problem) as text; empty when there is none to give.
class ORVANCORE_API LoginResultEvent : public OrvanEvent {
public:
    LoginResultEvent();
    ~LoginResultEvent() override;

    std::string text;
};
