#pragma once

#include "base/shared/shared_ptr.h"
#include "sdk/p2ptunnel/packet.h"

#include <cstdint>

namespace ov {
namespace p2ptunnel {

// Largest packet length read_packet accepts (header included); a longer
// announced length fails as a broken connection instead of being reserved.
uint32_t max_packet_length();
// Sets that limit (at least the header's 26 bytes); returns the old one.
uint32_t set_max_packet_length(uint32_t bytes);
constexpr uint32_t kDefaultMaxPacketLength = 16u * 1024 * 1024 + 26;

// Sends the packet's wire image within timeout_s seconds; on failure stores 4
// (not writable in time) or 5 (sending failed) in *error when given.
bool write_packet(int fd, int timeout_s, kqwf::SharedPtr<Packet> packet, int* error);
// Reads one whole packet into the packet object (its buffer grows to the
// announced length); on failure stores 4 (time-out) or 5 (peer closed, socket
// failure, length below 26 or above the limit) in *error when given.
bool read_packet(int fd, int timeout_s, kqwf::SharedPtr<Packet> packet, int* error);

} // namespace p2ptunnel
} // namespace ov
