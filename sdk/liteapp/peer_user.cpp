/*
 * Finds the user who owns a local TCP socket by asking the kernel's socket table over netlink. The
 * two public functions only choose the address pair; socket_uid builds the request, waits for the
 * answer and judges its first message. Each call uses a netlink socket of its own, so calls share
 * no state. uid is written only when the result is Found.
 */
#include "sdk/liteapp/peer_user.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ov {
namespace liteapp {
namespace {

// Longest wait for the kernel's answer, in milliseconds; the caller is blocked meanwhile.
const int kAnswerMs = 1000;

// Closes the netlink socket on every return path. Copying is disabled because two owners would
// close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Asks the table for the socket with that local and remote address (IPv4 text
// and port each); the listening socket for remote "0.0.0.0" port 0.
SocketOwner socket_uid(const char* local_address, int local_port, const char* remote_address, int remote_port,
                       uid_t& uid)
{
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without a dump flag the kernel looks up one exact socket, so one message or an error is
    // expected back.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    // Ports travel in network byte order: 8080 is 0x1F90 and goes out as the bytes 1F 90.
    message.request.id.idiag_sport = htons(static_cast<uint16_t>(local_port));
    message.request.id.idiag_dport = htons(static_cast<uint16_t>(remote_port));
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // Only dotted IPv4 text converts; an address such as "::1" ends as Missing without the kernel
    // being asked.
    if (::inet_pton(AF_INET, local_address, &message.request.id.idiag_src[0]) != 1 ||
        ::inet_pton(AF_INET, remote_address, &message.request.id.idiag_dst[0]) != 1) {
        return SocketOwner::Missing;
    }
    const Descriptor fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (fd.get() < 0) {
        return SocketOwner::Unreadable;
    }
    // The port id stays zero, which addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        return SocketOwner::Unreadable;
    }
    pollfd ready{fd.get(), POLLIN, 0};
    // A timeout gives 0 and a failed or interrupted wait gives -1; both count as no answer.
    if (::poll(&ready, 1, kAnswerMs) != 1) {
        return SocketOwner::Unreadable;
    }
    alignas(nlmsghdr) char answer[8192];
    ssize_t length = ::recv(fd.get(), answer, sizeof answer, 0);
    if (length <= 0) {
        return SocketOwner::Unreadable;
    }
    for (auto* header = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(header, static_cast<unsigned>(length));
         header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_type == NLMSG_ERROR && header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr))) {
            const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
            // ENOENT is the kernel's word that no such socket exists; other errors say nothing
            // about the socket.
            return error->error == -ENOENT ? SocketOwner::Missing : SocketOwner::Unreadable;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            return SocketOwner::Unreadable;
        }
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        // Every branch of the loop returns, so the line after it is reached only when the bytes
        // hold no complete message.
        uid = static_cast<uid_t>(found->idiag_uid);
        return SocketOwner::Found;
    }
    return SocketOwner::Unreadable;
}

} // namespace

SocketOwner loopback_peer_uid(const std::string& peer_address, int peer_port, int local_port, uid_t& uid)
{
    // The lookup is made from the peer's side, so its port is the local one. For a client on port
    // 50000 connected to 8080, the source is 50000 and the destination 8080; swapped, the query
    // would describe this end of the connection.
    return socket_uid(peer_address.c_str(), peer_port, "127.0.0.1", local_port, uid);
}

SocketOwner loopback_listener_uid(int port, uid_t& uid)
{
    return socket_uid("127.0.0.1", port, "0.0.0.0", 0, uid);
}

} // namespace liteapp
} // namespace ov
