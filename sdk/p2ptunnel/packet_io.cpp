/*
 * Moves whole packets over a socket, framed by the length in their first four bytes. Reading takes
 * that length first, checks it against the header size and the process-wide limit, makes room,
 * reads the rest straight into the packet's buffer and lets parse decode it. The time limit
 * applies to each step separately, not to the whole call.
 */
#include "sdk/p2ptunnel/packet_io.h"

#include "base/socket/socket_helpers.h"
#include "sdk/p2ptunnel/packet_impl.h"
#include "sdk/p2ptunnel/tunnel.h"
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <atomic>
#include <cstring>

namespace ov {
namespace p2ptunnel {
namespace {

std::atomic<uint32_t> g_maxLength{kDefaultMaxPacketLength};

bool fail(int* error, int code)
{
    // Stored only on failure, so after a success *error keeps its earlier value.
    if (error)
        *error = code;
    return false;
}

// A closed socket never becomes ready: fail at once instead of waiting.
bool writableInTime(int fd, int timeout_s)
{
    return is_open_socket(fd) && kqwf::wait_writable(fd, timeout_s * 1000);
}

} // namespace

uint32_t max_packet_length()
{
    return g_maxLength.load();
}

uint32_t set_max_packet_length(uint32_t bytes)
{
    // A limit below the header size would refuse even empty packets, so 10 is stored as 26.
    return g_maxLength.exchange(bytes < kHeaderSize ? kHeaderSize : bytes);
}

bool write_packet(int fd, int timeout_s, kqwf::SharedPtr<Packet> packet, int* error)
{
    if (!writableInTime(fd, timeout_s))
        return fail(error, TUNNEL_ERROR_TIMEOUT);
    if (!kqwf::send_with_timeout(fd, packet->data(), packet->size(), timeout_s))
        return fail(error, TUNNEL_ERROR_BROKEN);
    return true;
}

bool read_packet(int fd, int timeout_s, kqwf::SharedPtr<Packet> packet, int* error)
{
    if (!writableInTime(fd, timeout_s))
        return fail(error, TUNNEL_ERROR_TIMEOUT);
    unsigned char head[4] = {0};
    bool closed = false;
    if (kqwf::recv_with_timeout(fd, head, sizeof(head), &closed, timeout_s) != sizeof(head))
        return fail(error, closed ? TUNNEL_ERROR_BROKEN : TUNNEL_ERROR_TIMEOUT);
    const uint32_t length =
        (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | uint32_t(head[3]);
    // Checked before any room is made, and the lower bound keeps the subtraction for rest from
    // wrapping.
    if (length < kHeaderSize || length > max_packet_length())
        return fail(error, TUNNEL_ERROR_BROKEN);
    if (packet->buffer_size() < length + 1)
        packet->reserve(length + 1);
    std::memcpy(packet->data(), head, sizeof(head));
    closed = false;
    // An announced length of 31 leaves 27 bytes to read: 22 of header and a 5-byte payload.
    const size_t rest = length - sizeof(head);
    if (kqwf::recv_with_timeout(fd, packet->data() + sizeof(head), rest, &closed, timeout_s) != rest)
        return fail(error, closed ? TUNNEL_ERROR_BROKEN : TUNNEL_ERROR_TIMEOUT);
    packet->parse(length);
    return true;
}

} // namespace p2ptunnel
} // namespace ov
