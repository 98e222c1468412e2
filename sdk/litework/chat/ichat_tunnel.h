#pragma once

#include "base/shared/shared_object.h"

#include <cstdint>

namespace ov {
namespace litework {

class IChatClientReplyMessage;

// The chat connection of one work item's room. Once its connection has
// closed, sends answer -1 and stop only logs; it is never reconnected.
class IChatTunnel : public kqwf::ISharedObject {
public:
    // Always -1.
    virtual int reserved() = 0;
    // Valid while the tunnel lives.
    virtual const char* tunnel_id() = 0;
    // Sends the reply for the tunnel's work item: 0 when handed to the
    // connection, -1 when the tunnel is not connected.
    virtual int send_reply(IChatClientReplyMessage* message) = 0;
    // The tunnel's own reply message, borrowed.
    virtual IChatClientReplyMessage* reply_message() = 0;
    virtual int64_t workid() = 0;
    // Closes the connection when it is up; the close is reported as 15003.
    virtual void stop() = 0;
    // The connection's idle limit in seconds; 0 without a connection.
    virtual int timeout() = 0;
    // 0, or -1 without a connection.
    virtual int set_timeout(int seconds) = 0;
};

} // namespace litework
} // namespace ov
