#pragma once

#include <cstdint>

namespace ov {
namespace p2ptunnel {

// A network endpoint passed by value across the library boundary: the IPv4
// address text or host name (zero-terminated) and the port in host order.
struct endpoint_type {
    char ip[50];
    uint16_t port;
};
static_assert(sizeof(endpoint_type) == 52, "endpoint_type is a fixed 52-byte layout");

} // namespace p2ptunnel
} // namespace ov
