#pragma once

#include "core/base/CoreExport.h"

#include <string>

// The one domain name of the IM service and the addresses of its components.
// Every component JID the client uses is made here.
namespace IMDomain {

ORVANCORE_API const std::string& Service();
// "<label>." in front of the service domain.
ORVANCORE_API std::string Component(const char* label);

ORVANCORE_API std::string Profile();    // "profile.<domain>"
ORVANCORE_API std::string Store();      // "store.<domain>"
ORVANCORE_API std::string Conference(); // "conference.<domain>"
ORVANCORE_API std::string Bulletin();   // "bulletin.<domain>"
ORVANCORE_API std::string Sso();        // "sso.<domain>"
ORVANCORE_API std::string Cms();        // "cms.<domain>"
ORVANCORE_API std::string Litework();   // "litework.<domain>"
ORVANCORE_API std::string MyDevice();   // "mydevice.<domain>": the my-devices room
// "10000@feedback.<domain>": the customer-service account.
ORVANCORE_API std::string CustomerService();
// "all@<domain>": the alert settings of all rooms.
ORVANCORE_API std::string AllRooms();

// True for the service domain itself (no user part) and for any address at
// one of its component domains; pushes that change local state are taken only
// from these senders (users share the service domain and are refused).
ORVANCORE_API bool IsServiceSender(const std::string& jid);

} // namespace IMDomain
