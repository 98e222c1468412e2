#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"
#include "sdk/core/sdk_export.h"
#include "sdk/p2ptunnel/packet.h"

namespace ov {
namespace p2ptunnel {

// The path a tunnel takes.
enum NetType { NET_LAN = 0, NET_WAN = 1, NET_RELAY = 2 };

// Why the last send or recv failed; a successful call leaves it unchanged.
enum TunnelError {
    TUNNEL_ERROR_NONE = 0,
    TUNNEL_ERROR_TIMEOUT = 4, // not ready, or the bytes did not come, in time
    TUNNEL_ERROR_BROKEN = 5,  // closed by the peer, a socket failure, or a bad length
};

// A connected TCP socket to the peer (direct, or the relay connection) that
// carries whole packets, one per send and recv, with a time-out in seconds
// (30 at first). Made only by the tunnel creators and handed out with a use
// count of 0; the last release closes the socket. Not locked: one thread
// sends and receives at a time.
class OVSDK_API Tunnel : public kqwf::ISharedObject {
public:
    virtual void set_user_data(int value) = 0;
    virtual int user_data() = 0;
    // NetType of the chosen path.
    virtual int net_type() = 0;
    // 0 made by the launching side, 1 by the accepting side.
    virtual int kind() = 0;
    virtual int timeout() = 0;
    // Takes 1 to 299 seconds; any other value is ignored.
    virtual void set_timeout(int seconds) = 0;
    virtual bool is_closed() = 0;
    // Closes the socket: the result of closing, or -1 when already closed.
    virtual int close() = 0;
    // TunnelError of the last failed send or recv.
    virtual int last_error() = 0;
    // One whole packet; false with last_error() set when it fails.
    virtual bool send(kqwf::SharedPtr<Packet> packet) = 0;
    // One whole packet into that object; its contents are undefined after a failure.
    virtual bool recv(kqwf::SharedPtr<Packet> packet) = 0;
    // From any thread while the tunnel lives: shuts the connection down both
    // ways, so that a send or recv blocked on it, and every later one, fails
    // at once (last_error 5); the socket stays until close.
    virtual void shutdown() = 0;
};

} // namespace p2ptunnel
} // namespace ov
