#pragma once

#include <string>
#include <vector>

namespace kqwf {

class INetworkInfo;

// 10/8, 0/8, 127/8, 172.16/12 and 192.168/16 (the all-zero address included).
bool is_lan_ipv4(const char* text);
bool is_lan_ipv4(const std::string& text);
// A valid address that is not LAN; the broadcast address 255.255.255.255 is
// not accepted.
bool is_wan_ipv4(const char* text);

// Appends every IPv4 address of the machine's host name (at most 80 characters).
void host_ipv4_addresses(std::vector<std::string>& out);
void host_ipv4_addresses(std::vector<std::string>& out, INetworkInfo& info);
// Appends the LAN addresses among them.
void local_ipv4_addresses(std::vector<std::string>& out);
void local_ipv4_addresses(std::vector<std::string>& out, INetworkInfo& info);

// The LAN address offered to peers: the first Ethernet or wireless adapter
// with a LAN address and a gateway, else one of the host name's LAN
// addresses; "0.0.0.0" when there is none.
std::string preferred_lan_ipv4();
std::string preferred_lan_ipv4(INetworkInfo& info);

}  // namespace kqwf
