#pragma once

#include <cstdint>
#include <string>

namespace ov {
namespace p2ptunnel {

// The tunnel's socket layer over POSIX sockets. Every descriptor of 0 or
// above is a socket (a process without standard input gets 0 from socket());
// -1 means none.

inline bool is_open_socket(int fd)
{
    return fd >= 0;
}

// Closes an open socket and sets it to -1; the result of close(), or -1 when
// there was none.
int close_tunnel_socket(int& fd);
// Shuts both directions down, then closes as above.
void shutdown_close(int& fd);
// The last socket call's error code and its text.
int socket_error_code();
std::string socket_error_text(int code);
// The local port of a socket, 0 when unknown.
uint16_t local_port(int fd);
// The peer's IPv4 address text of a connected socket, empty when unknown.
std::string peer_address(int fd);

} // namespace p2ptunnel
} // namespace ov
