#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Time limits and checks of the IM session. The defaults are the product's;
// tests shorten them.
struct IMClientSettings {
    int keepAliveTickMs = 1000;       // sleep of the keep-alive thread
    int ticksPerCheck = 5;            // ticks between two checks
    uint32_t silenceLimitMs = 180000; // silence before pinging
    int maxMissedPings = 3;           // checks past the limit before giving up
    // Reconnection backs off: the first attempt at the next check, each later one
    // after twice the wait before it (one check to begin with), at most this long.
    int reconnectMaxDelayMs = 60000;
    int connectTimeoutMs = 10000;
    int authTimeoutMs = 15000;
    int dispatchWaitMs = 180000; // longest idle wait of the dispatch thread
    // Limits of one received stanza; a stanza over one ends the connection.
    int maxStanzaDepth = 64;
    size_t maxStanzaBytes = 10u << 20;
    // Name checked in the server's certificate; empty: the JID's domain. The
    // chain is checked against the system CAs and the core's CA file setting.
    std::string tlsServerName;
    // Whether the network is usable; empty: CheckNetworkConnected.
    std::function<bool()> networkCheck;
};
