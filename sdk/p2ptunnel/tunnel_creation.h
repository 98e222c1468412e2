#pragma once

#include "sdk/p2ptunnel/endpoint.h"

#include <string>

namespace kqwf {
class INetworkInfo;
}

namespace ov {
namespace p2ptunnel {

// What the two tunnel creators share.

// param1 of the signalling packets on the relay connection.
enum RelayStep : unsigned short { REGISTER = 1, NET_INFO = 2, BEST_TUNNEL = 3, BEST_TUNNEL_ACK = 4 };

// Tunnel indexes: 0 and 1 LAN, 2 and 3 WAN, 4 the relay connection. Both sides
// number the same TCP connection with the same index.
constexpr int kRelayIndex = 4;
constexpr int kCreationBudget = 300000;
constexpr int kConnectBudgetMs = 2000;
constexpr int kSignalTimeoutS = 30;
// The step of the creation's socket waits.
constexpr int kWaitStepMs = 10;

// NET_LAN for 0 and 1, NET_WAN for 2 and 3, NET_RELAY for 4.
int net_type_of_index(int index);
// A transaction id is required and has 16 characters.
bool valid_transid(const char* transid);
// The LAN address offered to the peer, from the machine's adapters.
std::string local_lan_address();
// Where local_lan_address looks (null: the running machine); for tests.
void set_network_info(kqwf::INetworkInfo* info);
// Set by force2userelay: the launching side then always chooses the relay.
bool force_relay();
// "(%s:%hu)(%s:%hu)" of two endpoints' address texts and ports.
std::string address_pair(const std::string& ip1, unsigned short port1, const std::string& ip2,
                         unsigned short port2);
// Scans such a text (each address at most 49 characters).
bool scan_address_pair(const char* text, std::string& ip1, unsigned short& port1, std::string& ip2,
                       unsigned short& port2);
endpoint_type make_endpoint(const std::string& ip, unsigned short port);

// The sockets of one creation: the four direct slots, the listener and the
// relay connection. Whatever is still open at the end is closed.
struct CreationSockets {
    int slot[4] = {-1, -1, -1, -1};
    int listen_fd = -1;
    int relay_fd = -1;

    ~CreationSockets() { close_all(); }
    void close_all();
    // The chosen index's socket; it no longer belongs to the creation.
    int take(int index);
    int& at(int index) { return index == kRelayIndex ? relay_fd : slot[index]; }
};

} // namespace p2ptunnel
} // namespace ov
