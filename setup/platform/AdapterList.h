#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace setup {

struct AddressEntry {
    std::string address;
    std::string mask;
    uint32_t context = 0;
};

// One network adapter (loopback aside), in the order the system lists them.
struct AdapterInfo {
    uint32_t comboIndex = 0;
    std::string adapterName; // the interface name
    std::string description;
    uint32_t addressLength = 0;
    std::string address; // "00-1a-2b-3c-4d-5e"
    uint32_t index = 0;
    uint32_t type = 0; // ARPHRD_* of the interface
    uint32_t dhcpEnabled = 0;
    std::vector<AddressEntry> ipAddresses; // IPv4
    std::vector<AddressEntry> gateways;
    std::vector<AddressEntry> dhcpServers;
    uint32_t haveWins = 0;
    std::vector<AddressEntry> primaryWinsServer;
    std::vector<AddressEntry> secondaryWinsServer;
    int64_t leaseObtained = 0;
    int64_t leaseExpires = 0;
};

// From getifaddrs; false when the list cannot be read.
bool GetAdapterList(std::vector<AdapterInfo>& adapters);

// The running kernel's version numbers ("6.1.0-18-amd64" gives 6, 1, 0).
void GetOsVersion(int& major, int& minor, int& build);

} // namespace setup
