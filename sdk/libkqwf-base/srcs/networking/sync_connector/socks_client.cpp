/*
 * Asks a SOCKS proxy, over a channel the caller supplies, to connect to a destination. Each step
 * sends one request and reads its reply in full, so that no proxy bytes are left in front of the
 * destination's data. The first failed send, receive or check ends the exchange with false;
 * nothing is retried.
 */
#include "networking/sync_connector/socks_client.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace kqwf {
namespace {

// The longest text whose length fits the single length byte of SOCKS5.
const std::size_t kMaxField = 255;

void append_port(std::string& out, int port)
{
    // High byte first, as the protocol requires: port 8080 is 0x1F90 and is sent as 31, 144.
    out += static_cast<char>((port >> 8) & 0xFF);
    out += static_cast<char>(port & 0xFF);
}

bool dotted_ipv4(const char* host, in_addr& address)
{
    // A host name gives 0 here, and so does an IPv6 literal, which is then sent as a name. On
    // success the address is already in network byte order, so callers append its bytes unchanged.
    return inet_pton(AF_INET, host, &address) == 1;
}

bool socks4(ISocksChannel& channel, const ServerAddress& destination)
{
    std::size_t host_length = std::strlen(destination.host);
    if (host_length > kMaxField) {
        return false;
    }
    // Version 4, command 1 (connect). The braces build the string from single characters, so zero
    // bytes in such lists are kept.
    std::string request{4, 1};
    append_port(request, destination.port);
    in_addr address{};
    bool by_name = !dotted_ipv4(destination.host, address);
    if (by_name) {
        // SOCKS4a: an address of 0.0.0.1 tells the proxy a host name follows.
        request += std::string{0, 0, 0, 1};
    } else {
        request.append(reinterpret_cast<const char*>(&address.s_addr), 4);
    }
    request += '\0'; // empty user id
    if (by_name) {
        request.append(destination.host, host_length);
        request += '\0';
    }
    unsigned char reply[8];
    // The reply starts with a zero byte, and 90 means the request was granted. The remaining six
    // bytes are read but not used.
    return channel.send(request.data(), request.size()) && channel.receive(reply, sizeof reply) &&
           reply[0] == 0 && reply[1] == 90;
}

bool socks5_authenticate(ISocksChannel& channel, const ProxyInfo& proxy)
{
    std::size_t user = std::strlen(proxy.user);
    std::size_t password = std::strlen(proxy.password);
    if (user > kMaxField || password > kMaxField) {
        return false;
    }
    // Version 1 of the user name and password exchange; each text follows its length byte.
    std::string auth{1, static_cast<char>(user)};
    auth.append(proxy.user, user);
    auth += static_cast<char>(password);
    auth.append(proxy.password, password);
    unsigned char reply[2];
    return channel.send(auth.data(), auth.size()) && channel.receive(reply, 2) && reply[1] == 0;
}

bool socks5_greet(ISocksChannel& channel, const ProxyInfo& proxy)
{
    // Password login (method 2) is offered next to no login (method 0) only when both texts are
    // set.
    bool with_auth = proxy.user[0] != '\0' && proxy.password[0] != '\0';
    std::string greeting = with_auth ? std::string{5, 2, 0, 2} : std::string{5, 1, 0};
    unsigned char reply[2];
    if (!channel.send(greeting.data(), greeting.size()) || !channel.receive(reply, 2) || reply[0] != 5) {
        return false;
    }
    if (reply[1] == 0) {
        return true;
    }
    // Method 2 is accepted only if it was offered; any other choice, including 255 for none
    // acceptable, fails.
    return with_auth && reply[1] == 2 && socks5_authenticate(channel, proxy);
}

// Reads the rest of a reply: the bound address by its type, then the port.
bool socks5_skip_bound_address(ISocksChannel& channel, unsigned char type)
{
    // Room for the longest name, 255 bytes, plus the two port bytes.
    unsigned char buffer[kMaxField + 2];
    std::size_t length = 0;
    if (type == 1) {
        length = 4;
    } else if (type == 4) {
        length = 16;
    } else if (type == 3) {
        unsigned char name_length = 0;
        if (!channel.receive(&name_length, 1)) {
            return false;
        }
        length = name_length;
    } else {
        return false;
    }
    // An IPv4 reply, for example, has 4 + 2 = 6 bytes left.
    return channel.receive(buffer, length + 2);
}

bool socks5_connect(ISocksChannel& channel, const ServerAddress& destination)
{
    std::size_t host_length = std::strlen(destination.host);
    std::string request{5, 1, 0};
    in_addr address{};
    if (dotted_ipv4(destination.host, address)) {
        request += '\1';
        request.append(reinterpret_cast<const char*>(&address.s_addr), 4);
    } else {
        request += '\3';
        // Fits one byte because socks5() has already rejected hosts longer than 255.
        request += static_cast<char>(host_length);
        request.append(destination.host, host_length);
    }
    append_port(request, destination.port);
    unsigned char head[4];
    if (!channel.send(request.data(), request.size()) || !channel.receive(head, 4)) {
        return false;
    }
    // The fourth byte is the type of the bound address, which decides how much is left to read.
    return head[0] == 5 && head[1] == 0 && socks5_skip_bound_address(channel, head[3]);
}

bool socks5(ISocksChannel& channel, const ProxyInfo& proxy, const ServerAddress& destination)
{
    std::size_t host_length = std::strlen(destination.host);
    if (host_length == 0 || host_length > kMaxField || destination.port == 0) {
        return false;
    }
    return socks5_greet(channel, proxy) && socks5_connect(channel, destination);
}

} // namespace

bool socks_negotiate(ISocksChannel& channel, const ProxyInfo& proxy, const ServerAddress& destination)
{
    // The SOCKS4 path sends neither user nor password; any type other than 4 is handled as SOCKS5.
    if (proxy.type == 4) {
        return socks4(channel, destination);
    }
    return socks5(channel, proxy, destination);
}

} // namespace kqwf
