#pragma once

#include "base/shared/shared_ptr.h"
#include "sdk/p2ptunnel/endpoint.h"
#include "sdk/p2ptunnel/packet.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ov {
namespace p2ptunnel {

// Outgoing connects, keyed by the caller's slot that receives the socket.
using CandidateSet = std::map<int*, endpoint_type>;

// Connects to every candidate in parallel; each slot ends with a connected
// non-blocking socket or -1. The 10 ms polls of all candidates count against
// one budget in ms (0 for none); once stop (when given) says so, the
// attempts still pending end as failed.
void connect_candidates(const CandidateSet& candidates, int budget_ms,
                        const std::function<bool()>& stop = nullptr);

// Accepts direct connections on the listener while waiting for the peer's
// next signalling packet on the relay connection: a peer with a LAN address
// fills lan_slot (and the listener is closed), one with a WAN address fills
// wan_slot; a LAN connection drops the WAN one. When allowed_peers is given,
// a connection from any other address is closed at once. True when the
// packet has been read; false on a failed relay read, when the budget (20 per
// idle pass, 0 for none) is used up, or when the transaction is cancelled.
// The listener is always closed (-1) on return.
bool wait_connect(const char* transid, int relay_fd, int& listen_fd, int& lan_slot, int& wan_slot,
                  kqwf::SharedPtr<Packet> packet, char side, int budget,
                  const std::vector<std::string>* allowed_peers = nullptr);

} // namespace p2ptunnel
} // namespace ov
