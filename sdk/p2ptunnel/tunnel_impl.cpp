/*
 * Implements a tunnel as the owner of one connected descriptor, with the packet format and the
 * waiting left to read_packet and write_packet. Those get the descriptor, the time-out and the
 * place for the error on each call, so a changed time-out applies from the next transfer. A
 * descriptor of -1 marks the tunnel as closed.
 */
#include "sdk/p2ptunnel/tunnel_impl.h"

#include "sdk/p2ptunnel/packet_io.h"
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <sys/socket.h>

namespace ov {
namespace p2ptunnel {

TunnelImpl::TunnelImpl(char kind, int net_type, const char* transid, int fd)
    : m_kind(static_cast<signed char>(kind)), m_netType(net_type), m_transid(transid ? transid : ""), m_fd(fd)
{}

TunnelImpl::~TunnelImpl()
{
    close();
}

void TunnelImpl::set_user_data(int value)
{
    m_userData = value;
}

int TunnelImpl::user_data()
{
    return m_userData;
}

int TunnelImpl::net_type()
{
    return m_netType;
}

int TunnelImpl::kind()
{
    return m_kind;
}

int TunnelImpl::timeout()
{
    return m_timeout;
}

void TunnelImpl::set_timeout(int seconds)
{
    // One unsigned comparison covers both ends: 0 and negative values wrap to huge numbers, 299
    // gives 298 and passes, 300 gives 299 and fails.
    if (static_cast<unsigned>(seconds) - 1u < 299u)
        m_timeout = seconds;
}

bool TunnelImpl::is_closed()
{
    return !is_open_socket(m_fd);
}

int TunnelImpl::close()
{
    int fd = m_fd;
    // After an earlier close this returns the stored -1.
    if (!is_open_socket(fd))
        return fd;
    ::shutdown(fd, SHUT_RD);
    m_fd = -1;
    return close_tunnel_socket(fd);
}

void TunnelImpl::shutdown()
{
    const int fd = m_fd;
    if (is_open_socket(fd))
        ::shutdown(fd, SHUT_RDWR);
}

int TunnelImpl::last_error()
{
    return m_lastError;
}

bool TunnelImpl::send(kqwf::SharedPtr<Packet> packet)
{
    // A null packet returns false and leaves the last error as it was.
    return packet && write_packet(m_fd, m_timeout, packet, &m_lastError);
}

bool TunnelImpl::recv(kqwf::SharedPtr<Packet> packet)
{
    return packet && read_packet(m_fd, m_timeout, packet, &m_lastError);
}

} // namespace p2ptunnel
} // namespace ov
