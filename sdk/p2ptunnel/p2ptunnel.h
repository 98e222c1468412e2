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

// The code a creation reports through its callback: 1, 2 and 3 while it runs,
// then exactly once 0 or a negative code.
enum TunnelResult {
    TUNNEL_OK = 0,                // the tunnel argument holds the new tunnel
    TUNNEL_STARTED = 1,           // first report of every creation
    TUNNEL_ADDRESSES_READY = 2,   // launching side: turn, wan and lan are known; send the offer now
    TUNNEL_WAITING = 3,           // the local network is up; waiting for, or connecting to, the peer
    TUNNEL_LOCAL_NET_FAILED = -1, // address discovery, listener or relay registration failed
    TUNNEL_HANDSHAKE_FAILED = -2, // signalling with the peer failed, or its choice has no connection
    TUNNEL_NET_BROKEN = -3,       // the peer's signalling packet was not the expected step
    TUNNEL_TIMED_OUT = -4,        // the peer did not come in time
    TUNNEL_PEER_CANCELLED = -5,   // accepting side: the relay refused the registration
    TUNNEL_TRANSID_REQUIRED = -6, // the transaction id is missing or not 16 characters
    TUNNEL_CANCELLED = -7,        // cancel_create_tunnel ended the creation
};

// Progress and end of a launching creation. turn, wan and lan are this side's
// relay server, public and LAN endpoints (zero-filled until code 2), valid
// during the call only. tunnel is null except with TUNNEL_OK: it then has a
// use count of 0; take it with add_ref and give it up with release.
typedef void (*launch_callback)(const char* transid, int code, const endpoint_type& turn,
                                const endpoint_type& wan, const endpoint_type& lan, Tunnel* tunnel,
                                void* user1, void* user2);
// Progress and end of an accepting creation; tunnel as above.
typedef void (*accept_callback)(const char* transid, int code, Tunnel* tunnel, void* user1, void* user2);

// Creates the offering side's tunnel on the caller's thread: learns its
// addresses from the STUN server, registers at the relay server that gave,
// reports them (code 2) for the caller to send to the peer, waits for the
// peer, tries direct connections and chooses the path (the relay when no
// direct connection works). Returns after the final report. transid must
// have 16 characters; user1 and user2 are passed back untouched.
OVSDK_API void create_launch_tunnel(const char* transid, endpoint_type stun, launch_callback cb, void* user1,
                                    void* user2);

// Creates the accepting side's tunnel on the caller's thread, with the
// launching side's turn, wan and lan endpoints from its offer: registers at
// the same relay server, tries direct connections to the launching side and
// takes the path it chooses. Returns after the final report.
OVSDK_API void create_accept_tunnel(const char* transid, endpoint_type stun, endpoint_type turn,
                                    endpoint_type wan, endpoint_type lan, accept_callback cb, void* user1,
                                    void* user2);

// Writes 16 random upper-case hexadecimal characters, without a terminating
// zero, into buffer (zero-filled, at least 17 bytes) and returns it.
OVSDK_API const char* create_transid(char* const buffer);

// From now on every launching side chooses the relay connection. Never cleared.
OVSDK_API void force2userelay();

// Cancels the creation with that transaction id on that side (0 launching,
// 1 accepting; only the low bit counts): it ends with TUNNEL_CANCELLED at
// once, whatever step it is at (its connections to the address and relay
// servers are shut down). Ids not running are ignored. Any thread.
OVSDK_API void cancel_create_tunnel(char side, const char* transid);

} // namespace p2ptunnel
} // namespace ov
