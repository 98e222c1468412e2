/*
 * Lists the machine's network adapters and reads the kernel's version numbers. getifaddrs reports
 * one entry per address, so the entries are merged by interface name into one AdapterInfo each,
 * filled in as its link and IPv4 entries come up.
 */
#include "setup/platform/AdapterList.h"

#include <arpa/inet.h>
#include <cstdio>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/utsname.h>

namespace setup {
namespace {

// Finds the adapter or appends a new one. The reference lasts only until the next append, which
// may move the vector's storage.
AdapterInfo& adapterNamed(std::vector<AdapterInfo>& adapters, const char* name)
{
    for (AdapterInfo& adapter : adapters) {
        if (adapter.adapterName == name)
            return adapter;
    }
    adapters.emplace_back();
    AdapterInfo& adapter = adapters.back();
    adapter.adapterName = name;
    adapter.description = name;
    adapter.index = ::if_nametoindex(name);
    adapter.comboIndex = adapter.index;
    return adapter;
}

std::string hardwareText(const unsigned char* bytes, size_t length)
{
    std::string text;
    // Room for two hex digits, a dash and the ending null; bytes 0a 1b become "0a-1b".
    char digits[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, i + 1 < length ? "%02x-" : "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// Empty for a null address, such as a missing netmask, or any family but IPv4.
std::string ipv4Text(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

} // namespace

// Adds to what the vector already holds, so a second call on the same vector repeats the IP
// addresses.
bool GetAdapterList(std::vector<AdapterInfo>& adapters)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_name || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        AdapterInfo& adapter = adapterNamed(adapters, it->ifa_name);
        // An interface without an address is still listed.
        if (!it->ifa_addr)
            continue;
        if (it->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            adapter.addressLength = link->sll_halen;
            adapter.address = hardwareText(link->sll_addr, link->sll_halen);
            adapter.type = link->sll_hatype;
        } else if (it->ifa_addr->sa_family == AF_INET) {
            adapter.ipAddresses.push_back({ipv4Text(it->ifa_addr), ipv4Text(it->ifa_netmask), 0});
        }
    }
    ::freeifaddrs(list);
    return true;
}

// A release "5.15.0-91-generic" gives 5, 15 and 0; parts that cannot be read stay 0.
void GetOsVersion(int& major, int& minor, int& build)
{
    major = minor = build = 0;
    utsname name{};
    if (::uname(&name) == 0)
        std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
}

} // namespace setup
