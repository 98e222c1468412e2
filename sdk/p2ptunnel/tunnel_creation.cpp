/*
 * Holds what both sides of a tunnel creation need: index and id checks, the local address, the
 * text form of two endpoints, and the bookkeeping of the sockets. Two process-wide atomics steer
 * it, the forced relay and the source of network information, so they can be set from another
 * thread. CreationSockets owns its descriptors until take hands one out.
 */
#include "sdk/p2ptunnel/tunnel_creation.h"

#include "base/random/random_id.h"
#include "base/socket/local_address.h"
#include "base/socket/network_info.h"
#include "sdk/p2ptunnel/p2ptunnel.h"
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace ov {
namespace p2ptunnel {
namespace {

const size_t kTransidLength = 16;

std::atomic<bool> g_forceRelay{false};
std::atomic<kqwf::INetworkInfo*> g_networkInfo{nullptr};

} // namespace

int net_type_of_index(int index)
{
    if (index <= 1)
        return NET_LAN;
    return index <= 3 ? NET_WAN : NET_RELAY;
}

bool valid_transid(const char* transid)
{
    return transid && std::strlen(transid) == kTransidLength;
}

std::string local_lan_address()
{
    // Loaded once, so that the test and the use see the same pointer. The object is not owned and
    // has to outlive its use here.
    kqwf::INetworkInfo* info = g_networkInfo.load();
    if (info)
        return kqwf::preferred_lan_ipv4(*info);
    return kqwf::preferred_lan_ipv4();
}

void set_network_info(kqwf::INetworkInfo* info)
{
    g_networkInfo.store(info);
}

bool force_relay()
{
    return g_forceRelay.load(std::memory_order_relaxed);
}

std::string address_pair(const std::string& ip1, unsigned short port1, const std::string& ip2,
                         unsigned short port2)
{
    char text[1000] = {0};
    std::snprintf(text, sizeof(text), "(%s:%hu)(%s:%hu)", ip1.c_str(), port1, ip2.c_str(), port2);
    return text;
}

bool scan_address_pair(const char* text, std::string& ip1, unsigned short& port1, std::string& ip2,
                       unsigned short& port2)
{
    char first[50] = {0};
    char second[50] = {0};
    // 49 characters and the terminating zero fill the 50-byte buffers. An address ends at its
    // first colon, so one that contains colons does not scan.
    if (std::sscanf(text, "(%49[^:]:%hu)(%49[^:]:%hu)", first, &port1, second, &port2) != 4)
        return false;
    // The addresses change only after all four fields matched, whereas the ports are scanned
    // straight into the caller's variables.
    ip1 = first;
    ip2 = second;
    return true;
}

endpoint_type make_endpoint(const std::string& ip, unsigned short port)
{
    endpoint_type e;
    std::memset(&e, 0, sizeof(e));
    std::snprintf(e.ip, sizeof(e.ip), "%s", ip.c_str());
    e.port = port;
    return e;
}

void CreationSockets::close_all()
{
    for (int& fd : slot)
        shutdown_close(fd);
    shutdown_close(listen_fd);
    shutdown_close(relay_fd);
}

int CreationSockets::take(int index)
{
    int& fd = at(index);
    const int taken = fd;
    // Without this, close_all, which the destructor also runs, would close the socket just handed
    // out.
    fd = -1;
    return taken;
}

const char* create_transid(char* const buffer)
{
    const std::string id = kqwf::random_hex_id();
    // Copies exactly 16 characters and no terminating zero; valid_transid uses strlen and so needs
    // one behind them.
    std::memcpy(buffer, id.data(), kTransidLength);
    return buffer;
}

void force2userelay()
{
    // Nothing here clears the flag again. Relaxed order is enough because no other data depends on
    // it.
    g_forceRelay.store(true, std::memory_order_relaxed);
}

} // namespace p2ptunnel
} // namespace ov
