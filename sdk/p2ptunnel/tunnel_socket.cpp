/*
 * Wraps the POSIX calls for closing sockets and for reading their ports, peers and errors, testing
 * for an open descriptor before using it. The closing functions take the descriptor by reference,
 * so the caller's own variable becomes -1.
 */
#include "sdk/p2ptunnel/tunnel_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ov {
namespace p2ptunnel {

int close_tunnel_socket(int& fd)
{
    if (!is_open_socket(fd))
        return -1;
    const int result = ::close(fd);
    // Cleared even when close() fails, so a second call returns -1 instead of closing a number the
    // process has since reused.
    fd = -1;
    return result;
}

void shutdown_close(int& fd)
{
    if (!is_open_socket(fd))
        return;
    ::shutdown(fd, SHUT_RDWR);
    close_tunnel_socket(fd);
}

int socket_error_code()
{
    // Read this right after the failing call, since a later library call may overwrite errno.
    return errno;
}

std::string socket_error_text(int code)
{
    char text[128] = {0};
    // The GNU variant returns the text, which may live elsewhere.
    return std::string(strerror_r(code, text, sizeof(text)));
}

uint16_t local_port(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (!is_open_socket(fd) || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

std::string peer_address(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (!is_open_socket(fd) || ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        address.sin_family != AF_INET)
        return std::string();
    char text[INET_ADDRSTRLEN] = {0};
    return ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) ? std::string(text) : std::string();
}

} // namespace p2ptunnel
} // namespace ov
