#pragma once

#include <string>

// The addresses strategy 2 gives bulletin, my-devices and customer-service
// rooms: by default the ones the client uses for them.
struct RoomDomains {
    std::string bulletin; // organisation bulletins: "<id>@<bulletin>"
    std::string device;   // the my-devices room
    std::string feedback; // the customer-service account

    static RoomDomains service();
};
