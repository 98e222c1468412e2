#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kqwf {

// One network adapter with its first IPv4 address.
struct AdapterInfo {
    enum kind : int { other = 1, ethernet = 6, loopback = 24, wireless = 71 };

    std::string name;
    std::string description;
    int type = other;
    bool dhcp_enabled = false;
    std::vector<uint8_t> mac;
    std::string address;  // dotted IPv4
    std::string mask;
    std::string gateway;  // "0.0.0.0" when there is none
};

// What the machine tells about its network; tests put a fake in its place.
class INetworkInfo {
public:
    virtual ~INetworkInfo() = default;
    // The adapters in the system's order; false when they cannot be listed.
    virtual bool adapters(std::vector<AdapterInfo>& out) = 0;
    virtual bool host_name(std::string& out) = 0;
    // Appends the IPv4 addresses of a host name in the resolver's order.
    virtual bool resolve_ipv4(const std::string& name, std::vector<std::string>& out) = 0;
};

// The running machine: getifaddrs, the routing table, gethostname, getaddrinfo.
class SystemNetworkInfo : public INetworkInfo {
public:
    bool adapters(std::vector<AdapterInfo>& out) override;
    bool host_name(std::string& out) override;
    bool resolve_ipv4(const std::string& name, std::vector<std::string>& out) override;
};

}  // namespace kqwf
