#pragma once

#include <sys/types.h>

#include <string>

namespace ov {
namespace liteapp {

// What the kernel's socket table says of a TCP socket.
enum class SocketOwner {
    Found,      // the socket is there; its user is known
    Missing,    // the table has no such socket (closed or reset meanwhile)
    Unreadable, // the table cannot be asked, or gave no answer
};

// The user owning the loopback TCP socket at peer_address:peer_port that is
// connected to 127.0.0.1:local_port.
SocketOwner loopback_peer_uid(const std::string& peer_address, int peer_port, int local_port, uid_t& uid);

// The user owning the socket listening on 127.0.0.1:port: whether the table
// can be read at all, asked of a socket that is surely there.
SocketOwner loopback_listener_uid(int port, uid_t& uid);

} // namespace liteapp
} // namespace ov
