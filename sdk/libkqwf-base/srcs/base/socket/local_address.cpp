/*
 * Classifies dotted IPv4 text as LAN or WAN and picks the machine's own LAN address. The choice
 * runs in two stages: adapterAddress looks through the adapter list, and if nothing there
 * qualifies, the addresses of the host name are filtered to LAN ones and ranked. Both stages read
 * the machine through INetworkInfo, and the overloads without that argument build a
 * SystemNetworkInfo for the call. Adapters considered on the way are printed to standard output.
 */
#include "base/socket/local_address.h"

#include "base/log/logger.h"
#include "base/socket/network_info.h"

#include <arpa/inet.h>
#include <cstdio>

namespace kqwf {
namespace {

const char kAnyAddress[] = "0.0.0.0";
const size_t kMaxHostName = 80;

// The four octets of a dotted IPv4 text.
bool parseOctets(const char* text, uint8_t octets[4])
{
    in_addr address{};
    if (!text || ::inet_pton(AF_INET, text, &address) != 1)
        return false;
    const uint32_t value = ntohl(address.s_addr);
    for (int i = 0; i < 4; ++i)
        octets[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    return true;
}

// Text that does not parse gives false, the same as an address with another last octet.
bool lastOctetIsOne(const std::string& text)
{
    uint8_t octets[4];
    return parseOctets(text.c_str(), octets) && octets[3] == 1;
}

void printAdapter(const AdapterInfo& a)
{
    std::printf(">>>************\n");
    std::printf("\tAdapter Name: \t%s\n", a.name.c_str());
    std::printf("\tAdapter Desc: \t%s\n", a.description.c_str());
    std::printf("\tAdapterType : %d  , dhcpEnabled=%d\n", a.type, a.dhcp_enabled ? 1 : 0);
    std::printf("\tAdapter Mac Addr: \t");
    // A dash follows each byte but the last, which ends the line instead; an empty address gets
    // its line end from the check below.
    for (size_t i = 0; i < a.mac.size(); ++i)
        std::printf(i + 1 < a.mac.size() ? "%.2X-" : "%.2X\n", a.mac[i]);
    if (a.mac.empty())
        std::printf("\n");
    std::printf("\tIP Address: \t%s\n", a.address.c_str());
    std::printf("\tIP Mask: \t%s\n", a.mask.c_str());
    std::printf("\tGateway: \t%s\n", a.gateway.c_str());
}

// The first Ethernet or wireless adapter with a LAN address and a gateway.
std::string adapterAddress(INetworkInfo& info)
{
    std::vector<AdapterInfo> adapters;
    if (!info.adapters(adapters)) {
        log::root_logger()->log(log::LV_DEBUG, "getifaddrs() failed");
        return std::string();
    }
    std::printf("\n");
    for (const AdapterInfo& a : adapters) {
        if (a.address == kAnyAddress || !is_lan_ipv4(a.address))
            continue;
        // Printing comes before the type and gateway checks, so LAN adapters that are then passed
        // over still appear in the output.
        printAdapter(a);
        if (a.type != AdapterInfo::ethernet && a.type != AdapterInfo::wireless)
            continue;
        if (a.gateway.empty() || a.gateway == kAnyAddress)
            continue;
        std::fflush(stdout);
        return a.address;
    }
    std::fflush(stdout);
    return std::string();
}

}  // namespace

bool is_lan_ipv4(const char* text)
{
    uint8_t o[4];
    if (!parseOctets(text, o))
        return false;
    return o[0] == 10 || o[0] == 0 || o[0] == 127 || (o[0] == 192 && o[1] == 168)
           || (o[0] == 172 && o[1] >= 16 && o[1] <= 31);
}

bool is_lan_ipv4(const std::string& text)
{
    return is_lan_ipv4(text.c_str());
}

bool is_wan_ipv4(const char* text)
{
    uint8_t o[4];
    // Unparsable text has to be refused here, because is_lan_ipv4 also answers false for it and
    // the negation below would turn that into WAN.
    if (!parseOctets(text, o) || (o[0] == 255 && o[1] == 255 && o[2] == 255 && o[3] == 255))
        return false;
    return !is_lan_ipv4(text);
}

void host_ipv4_addresses(std::vector<std::string>& out, INetworkInfo& info)
{
    std::string name;
    // Leaves out unchanged when the name is unavailable, empty or longer than the limit; the
    // resolver is then not asked.
    if (!info.host_name(name) || name.empty() || name.size() > kMaxHostName)
        return;
    // Collecting into a separate vector keeps results of a failed lookup out of the caller's list.
    std::vector<std::string> found;
    if (info.resolve_ipv4(name, found))
        out.insert(out.end(), found.begin(), found.end());
}

void host_ipv4_addresses(std::vector<std::string>& out)
{
    SystemNetworkInfo system;
    host_ipv4_addresses(out, system);
}

void local_ipv4_addresses(std::vector<std::string>& out, INetworkInfo& info)
{
    std::vector<std::string> all;
    host_ipv4_addresses(all, info);
    for (const std::string& address : all) {
        if (is_lan_ipv4(address))
            out.push_back(address);
    }
}

void local_ipv4_addresses(std::vector<std::string>& out)
{
    SystemNetworkInfo system;
    local_ipv4_addresses(out, system);
}

std::string preferred_lan_ipv4(INetworkInfo& info)
{
    std::string result = adapterAddress(info);
    if (!result.empty() && result != kAnyAddress)
        return result;
    log::root_logger()->log(log::LV_DEBUG,
                            "Cant get lan ip by GetAdaptersInfo(...), try to get ip by hostname");
    result.clear();
    std::vector<std::string> local;
    local_ipv4_addresses(local, info);
    for (const std::string& address : local) {
        if (address == "127.0.0.1")
            continue;
        if (result.empty() || !lastOctetIsOne(address))
            result = address;
    }
    return result.empty() ? kAnyAddress : result;
}

std::string preferred_lan_ipv4()
{
    SystemNetworkInfo system;
    return preferred_lan_ipv4(system);
}

}  // namespace kqwf
