#pragma once

#include <cstdint>

namespace kqwf {

// Host (at most 49 characters) and port of a server.
struct ServerAddress {
    ServerAddress();
    ServerAddress(const ServerAddress& other);
    ServerAddress& operator=(const ServerAddress& other) = default;

    void set(const char* host_text, int port_number);

    char host[50];
    int32_t port;
};

// An optional SOCKS proxy in front of a server: type 4 (SOCKS4) or 5 (SOCKS5).
struct ProxyInfo {
    ProxyInfo();

    // Enables the proxy; type 4 stays 4, anything else becomes 5.
    void set(const char* host_text, int port_number, int proxy_type, const char* user_text,
             const char* password_text);

    bool enabled;
    int32_t type;
    ServerAddress address;
    char user[50];
    char password[50];
};

// What a blocking connector is opened with: the proxy, then the destination.
struct ServerOptions {
    ServerOptions() = default;
    // No proxy, the given server.
    ServerOptions(const char* host_text, int port_number);

    ProxyInfo proxy;
    ServerAddress server;
};

} // namespace kqwf
