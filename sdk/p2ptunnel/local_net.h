#pragma once

#include "sdk/p2ptunnel/endpoint.h"

#include <cstdint>
#include <string>

namespace ov {
namespace p2ptunnel {

// Connects a socket made by create_socket: true when connected. Polls every
// 10 ms; with a budget (ms, 0 for none) gives up once the polls exceed it.
// A socket that failed at once has been closed: fd is then -1.
bool connect_with_timeout(int& fd, const char* host, uint16_t port, int budget_ms);

// Asks the STUN server for this side's public address and the turn (relay)
// address: its text reply "(wan-ip:port)(turn-ip:port)", each address at most
// 49 characters. lan_port is the local port of that query, whatever happens.
// With a transaction id, a cancel of that creation (side) ends the query at once.
bool detect_wan(const char* host, uint16_t port, std::string& wan_ip, uint16_t& wan_port, uint16_t& lan_port,
                std::string* turn_ip, uint16_t* turn_port, const char* transid = nullptr, char side = 0);

// The local network of one tunnel creation.
struct LocalNet {
    std::string wan_ip;
    uint16_t wan_port = 0;
    uint16_t lan_port = 0; // the listening port
    int listen_fd = -1;    // -1 when listening failed
    int relay_fd = -1;     // registered relay connection
};

// Address discovery, a listener on the mapped port and the REGISTER of side
// (0 launching, 1 accepting) at the relay server: the reply's turn address,
// or relay_override when given. 0 done (both sockets then belong to the
// caller); -1 discovery, relay connection or REGISTER write failed; -2 the
// registration got no answer or was refused. On failure both sockets are -1.
// A cancel of the transaction shuts the relay connection down (watch_socket)
// until the creation ends.
int init_local_net(const endpoint_type& stun, char side, const char* transid, LocalNet& net,
                   endpoint_type* turn, const endpoint_type* relay_override);

} // namespace p2ptunnel
} // namespace ov
