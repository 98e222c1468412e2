/*
 * Gathers the raw values of a device identity from Linux: a hardware address as hex text and the
 * kernel release as a short system name. Failed system calls give empty text.
 */
#include "core/client/SystemIdentity_p.h"

#include <cstdio>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/utsname.h>

namespace SystemIdentity {

std::string HexBytes(const unsigned char* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        // High half first: 0xa3 gives "a3", and 0x05 keeps its zero as "05".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string FirstMacAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::string();
    std::string mac;
    for (ifaddrs* it = list; it && mac.empty(); it = it->ifa_next) {
        // An interface may have no address at all, so null is tested first. Only AF_PACKET entries
        // can be read as sockaddr_ll below.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        // A zero-length address gives empty text, so the loop moves on.
        mac = HexBytes(ll->sll_addr, ll->sll_halen);
    }
    ::freeifaddrs(list);
    return mac;
}

std::string MakeOSIdentifier(const std::string& release)
{
    int major = 0, minor = 0, build = 0;
    // "5.15.0-91-generic" becomes "PC|5.15.0"; "6.1" leaves build at 0.
    std::sscanf(release.c_str(), "%d.%d.%d", &major, &minor, &build);
    char text[256];
    std::snprintf(text, sizeof text, "PC|%d.%d.%d", major, minor, build);
    return text;
}

std::string KernelRelease()
{
    utsname name{};
    if (::uname(&name) != 0)
        return std::string();
    return name.release;
}

} // namespace SystemIdentity
