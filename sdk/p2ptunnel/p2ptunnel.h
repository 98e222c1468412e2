#pragma once

// Peer-to-peer tunnels between two clients: a direct TCP connection through
// the NATs when one gets through, else the relay server's connection. The
// launching side offers (create_launch_tunnel), the accepting side follows
// (create_accept_tunnel); both report through a plain-function callback on
// the caller's thread and hand out the finished Tunnel, over which whole
// Packets travel.

#include "sdk/core/sdk_export.h"
#include "sdk/p2ptunnel/endpoint.h"
#include "sdk/p2ptunnel/packet.h"
#include "sdk/p2ptunnel/tunnel.h"

namespace ov {
namespace p2ptunnel {

// Cancels the creation with that transaction id on that side (0 launching,
// 1 accepting; only the low bit counts) while it waits for the peer: it then
// ends with TUNNEL_CANCELLED. Ids not running are ignored. Any thread.
OVSDK_API void cancel_create_tunnel(char side, const char* transid);

} // namespace p2ptunnel
} // namespace ov
