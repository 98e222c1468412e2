/*
 * Reads the adapters, host name and resolved addresses of a running Linux machine. adapters joins
 * three sources by interface name: the packet entries of getifaddrs for hardware data, its IPv4
 * entries for address and mask, and the kernel's routing table for the gateway. The link data has
 * to be gathered first, because an interface's IPv4 entry does not carry it.
 */
#include "base/socket/network_info.h"

#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kqwf {
namespace {

std::string dotted(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof(text));
    return text;
}

// The kernel provides this directory only for wireless interfaces, so its existence is the answer.
bool isWireless(const std::string& name)
{
    struct stat info {};
    return ::stat(("/sys/class/net/" + name + "/wireless").c_str(), &info) == 0;
}

// Default gateway of each interface, from the kernel's routing table.
std::map<std::string, std::string> defaultGateways()
{
    std::map<std::string, std::string> gateways;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // column names
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        fields >> name >> destination >> gateway;
        // Only default routes have an all-zero destination. The first one listed for an interface
        // is kept and later ones are ignored.
        if (destination != "00000000" || gateways.count(name))
            continue;
        in_addr address{};
        // The table prints the address as a number in the machine's own byte order, so it goes
        // into s_addr without htonl. On a little-endian machine 0102A8C0 is stored as C0 A8 02 01,
        // which is 192.168.2.1.
        address.s_addr = static_cast<in_addr_t>(std::stoul(gateway, nullptr, 16));
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &address, text, sizeof(text));
        gateways[name] = text;
    }
    return gateways;
}

int adapterType(const ifaddrs* entry, const sockaddr_ll* link)
{
    if (entry->ifa_flags & IFF_LOOPBACK)
        return AdapterInfo::loopback;
    // Must come before the Ethernet check, since wireless interfaces commonly report the Ethernet
    // hardware type as well.
    if (isWireless(entry->ifa_name))
        return AdapterInfo::wireless;
    if (link && link->sll_hatype == ARPHRD_ETHER)
        return AdapterInfo::ethernet;
    return AdapterInfo::other;
}

}  // namespace

bool SystemNetworkInfo::adapters(std::vector<AdapterInfo>& out)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    // The pointers refer into list, so freeifaddrs may run only after the second loop.
    std::map<std::string, const sockaddr_ll*> links;
    for (const ifaddrs* e = list; e; e = e->ifa_next) {
        if (e->ifa_addr && e->ifa_addr->sa_family == AF_PACKET)
            links[e->ifa_name] = reinterpret_cast<const sockaddr_ll*>(e->ifa_addr);
    }
    const auto gateways = defaultGateways();
    std::map<std::string, bool> seen;
    for (const ifaddrs* e = list; e; e = e->ifa_next) {
        // Looking up seen creates a false entry for a new name, so the first IPv4 address of each
        // interface passes and further ones are skipped.
        if (!e->ifa_addr || e->ifa_addr->sa_family != AF_INET || seen[e->ifa_name])
            continue;
        seen[e->ifa_name] = true;
        const auto link = links.find(e->ifa_name);
        const sockaddr_ll* ll = link != links.end() ? link->second : nullptr;
        AdapterInfo adapter;
        adapter.name = e->ifa_name;
        adapter.description = e->ifa_name;
        adapter.type = adapterType(e, ll);
        // Without a packet entry the hardware address stays empty.
        if (ll)
            adapter.mac.assign(ll->sll_addr, ll->sll_addr + ll->sll_halen);
        adapter.address = dotted(e->ifa_addr);
        adapter.mask = dotted(e->ifa_netmask);
        const auto gateway = gateways.find(e->ifa_name);
        adapter.gateway = gateway != gateways.end() ? gateway->second : "0.0.0.0";
        out.push_back(adapter);
    }
    ::freeifaddrs(list);
    return true;
}

bool SystemNetworkInfo::host_name(std::string& out)
{
    // One byte is held back from gethostname, so the zeroed buffer stays terminated even if the
    // name is cut.
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return false;
    out = name;
    return true;
}

bool SystemNetworkInfo::resolve_ipv4(const std::string& name, std::vector<std::string>& out)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return false;
    for (const addrinfo* a = found; a; a = a->ai_next)
        out.push_back(dotted(a->ai_addr));
    ::freeaddrinfo(found);
    return true;
}

}  // namespace kqwf
