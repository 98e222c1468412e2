/*
 * Answers questions about the machine through Linux and POSIX calls: sleeping, thread id, host
 * lookup, network adapters, data folder and kernel version. The adapter queries go through
 * ReadNetAdapters, which takes its list either from an installed source or from getifaddrs. That
 * source is the one piece of shared state and is guarded by g_adapterMutex. The text queries
 * report failure as an empty string, except GetOSVersionString, which falls back to zeros.
 */
#include "common/util/OHelperSystem.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace OHelper {
namespace {

std::mutex g_adapterMutex;
NetAdapterSource g_adapterSource;

// getifaddrs lists an interface once per address, so entries are merged by name in order of first
// appearance. The index holds positions, not pointers, because push_back may move the elements;
// for the same reason the returned reference holds only until the next call.
NetAdapter& adapterNamed(std::vector<NetAdapter>& adapters, std::map<std::string, size_t>& index,
                         const char* name)
{
    auto it = index.find(name);
    if (it != index.end())
        return adapters[it->second];
    index.emplace(name, adapters.size());
    adapters.push_back(NetAdapter{});
    adapters.back().name = name;
    return adapters.back();
}

bool readSystemAdapters(std::vector<NetAdapter>& adapters)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    std::map<std::string, size_t> index;
    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_name)
            continue;
        NetAdapter& adapter = adapterNamed(adapters, index, it->ifa_name);
        adapter.up = (it->ifa_flags & IFF_UP) != 0;
        adapter.running = (it->ifa_flags & IFF_RUNNING) != 0;
        adapter.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
        // An interface without an address still counts, with its flags already stored.
        if (!it->ifa_addr)
            continue;
        const int family = it->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
            adapter.hasAddress = true;
        // The AF_PACKET entry carries the hardware address. It is raw bytes that may include
        // zeros, hence the explicit length.
        if (family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            adapter.hardwareAddress.assign(reinterpret_cast<const char*>(ll->sll_addr), ll->sll_halen);
        }
    }
    ::freeifaddrs(list);
    return true;
}

// Also true for an empty string.
bool allZero(const std::string& bytes)
{
    return bytes.find_first_not_of('\0') == std::string::npos;
}

} // namespace

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SleepMsSigned(int64_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SleepSeconds(uint32_t s)
{
    std::this_thread::sleep_for(std::chrono::seconds(s));
}

void SleepUs(uint64_t us)
{
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// This differs from the pthread handle and from std::thread::id; it is the number the kernel shows
// for the thread, for instance under /proc.
uint64_t GetThreadId()
{
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

std::string GetHostIp(const std::string& hostName)
{
    if (hostName.empty())
        return {};
    addrinfo hints{};
    // Limits the results to IPv4, which the cast to sockaddr_in and the size of text below rely
    // on. The lookup may block while the resolver waits for an answer.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(hostName.c_str(), nullptr, &hints, &result) != 0 || !result)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ::freeaddrinfo(result);
    return text;
}

void SetNetAdapterSource(NetAdapterSource source)
{
    std::lock_guard<std::mutex> lock(g_adapterMutex);
    g_adapterSource = std::move(source);
}

bool ReadNetAdapters(std::vector<NetAdapter>& adapters)
{
    adapters.clear();
    NetAdapterSource source;
    {
        std::lock_guard<std::mutex> lock(g_adapterMutex);
        // Copied under the lock but called after its release, so a slow source holds up nobody and
        // may itself call SetNetAdapterSource without a deadlock.
        source = g_adapterSource;
    }
    return source ? source(adapters) : readSystemAdapters(adapters);
}

bool IsNetworkAlive()
{
    std::vector<NetAdapter> adapters;
    if (!ReadNetAdapters(adapters))
        return false;
    for (const NetAdapter& adapter : adapters) {
        if (!adapter.loopback && adapter.up && adapter.running && adapter.hasAddress)
            return true;
    }
    return false;
}

std::string GetMacAddress()
{
    std::vector<NetAdapter> adapters;
    if (!ReadNetAdapters(adapters))
        return {};
    for (const NetAdapter& adapter : adapters) {
        // An all-zero address identifies no hardware, so the search moves on to the next adapter.
        // Whether the adapter is up plays no part.
        if (adapter.loopback || adapter.hardwareAddress.empty() || allZero(adapter.hardwareAddress))
            continue;
        std::string hex;
        char digits[3];
        // Taken as unsigned, since a negative char would be widened to a negative int and print as
        // more than two digits. Bytes 00 1A give "001a".
        for (unsigned char byte : adapter.hardwareAddress) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        return hex;
    }
    return {};
}

std::string GetAppDataPath(bool enabled)
{
    if (!enabled)
        return {};
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative path is ignored, as the XDG base directory rules demand, and HOME decides
    // instead.
    if (dataHome && dataHome[0] == '/')
        return dataHome;
    const char* home = std::getenv("HOME");
    if (!home || !home[0])
        return {};
    return std::string(home) + "/.local/share";
}

} // namespace OHelper

std::string GetOSVersionString()
{
    int major = 0;
    int minor = 0;
    int build = 0;
    utsname name{};
    // Parsing stops at the first character that does not fit: "6.8.0-45-generic" gives "PC|6.8.0".
    // Numbers not reached stay 0, as they all do when uname fails.
    if (::uname(&name) == 0)
        std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
    char text[256];
    std::snprintf(text, sizeof text, "PC|%d.%d.%d", major, minor, build);
    return text;
}
