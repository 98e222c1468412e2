#pragma once

#include "sdk/core/sdk_export.h"

#include <cstdint>

namespace ov {
namespace litework {

class ILWRequest;
class ILWResponse;
class IChatTunnel;
class IChatServerMessage;

// Receives every result of the module; implemented by its user, who keeps
// ownership. Called from the module's pool threads, possibly concurrently.
class OVSDK_API ILWEventHandler {
public:
    ILWEventHandler();
    ILWEventHandler(const ILWEventHandler& other);
    ILWEventHandler& operator=(const ILWEventHandler& other);
    virtual ~ILWEventHandler();

    // Once per executed request, at the end of its run; both objects stay
    // valid until the call returns (take a reference to keep one longer).
    virtual void on_response(ILWRequest* request, ILWResponse* response) = 0;
    // Chat tunnel events; tunnel and message may be null.
    virtual void on_chat_event(int code, int64_t workid, int kind, const char* tunnelid, IChatTunnel* tunnel,
                               IChatServerMessage* message) = 0;
};

} // namespace litework
} // namespace ov
