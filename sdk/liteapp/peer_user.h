#pragma once

#include <sys/types.h>

#include <string>

namespace ov {
namespace liteapp {

// The user owning the loopback TCP socket at peer_address:peer_port that is
// connected to 127.0.0.1:local_port, asked of the kernel's socket table;
// false when the kernel does not tell.
bool loopback_peer_uid(const std::string& peer_address, int peer_port, int local_port, uid_t& uid);

} // namespace liteapp
} // namespace ov
