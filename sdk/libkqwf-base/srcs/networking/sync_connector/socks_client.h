#pragma once

#include "networking/server_options/server_options.h"

#include <cstddef>

namespace kqwf {

// The byte channel a SOCKS negotiation runs over; each call moves exactly
// size bytes or fails.
class ISocksChannel {
public:
    virtual ~ISocksChannel() = default;
    virtual bool send(const void* data, std::size_t size) = 0;
    virtual bool receive(void* data, std::size_t size) = 0;
};

// SOCKS4 (SOCKS4a for host names) or SOCKS5 CONNECT to the destination
// through an already connected proxy; true when the proxy granted it.
bool socks_negotiate(ISocksChannel& channel, const ProxyInfo& proxy, const ServerAddress& destination);

} // namespace kqwf
