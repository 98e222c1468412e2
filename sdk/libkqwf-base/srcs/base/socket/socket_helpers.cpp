/*
 * Wraps IPv4 socket calls and adds time-outs built on poll. A client goes from create_socket
 * through connect_nonblocking to wait_connected, while a server gets a listening socket from
 * bind_tcp_socket in one step. The transfer functions wait once for the socket to become ready,
 * then loop over non-blocking calls with short waits in between. Nothing is kept between calls, so
 * the caller owns each descriptor, except that a failed connect_nonblocking has already closed it.
 */
#include "base/socket/socket_helpers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kqwf {
namespace {

const int kStepMs = 10;

// True when poll reports anything on the socket, which includes an error or a hang-up, so the next
// call on the socket must find out which it was. A timeout_ms of 0 only looks and does not wait.
bool waitFor(int socket, short events, int timeout_ms)
{
    pollfd entry{socket, events, 0};
    int rc;
    do {
        rc = ::poll(&entry, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// EINPROGRESS is what a non-blocking connect reports, the other two come from send and recv; one
// test serves all three calls.
bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

}  // namespace

uint32_t swap_bytes32(uint32_t value)
{
    return __builtin_bswap32(value);
}

int create_socket(int type)
{
    // Close-on-exec keeps the descriptor from leaking into programs the process starts.
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    return s >= 0 ? s : -1;
}

void close_socket(int socket)
{
    if (socket > 0)
        ::close(socket);
}

void shutdown_socket(int socket, int how)
{
    if (socket > 0)
        ::shutdown(socket, how);
}

bool set_nonblocking(int socket, bool on)
{
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0)
        return false;
    return ::fcntl(socket, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

bool set_reuse_addr(int socket, bool on)
{
    const int value = on ? 1 : 0;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)) == 0;
}

bool set_linger(int socket, bool on, int seconds)
{
    linger value{};
    value.l_onoff = on ? seconds : 0;
    value.l_linger = 0;
    return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof(value)) == 0;
}

// On -1 the descriptor is gone and must not be closed again; on 0 or 1 it stays open, in
// non-blocking mode, and belongs to the caller.
int connect_nonblocking(int socket, const char* host, uint16_t port)
{
    set_nonblocking(socket, true);
    char service[8];
    std::snprintf(service, sizeof(service), "%u", static_cast<unsigned>(port));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // A null host is treated like a failed lookup, so the socket is closed on this path too.
    if (!host || ::getaddrinfo(host, service, &hints, &found) != 0 || !found) {
        if (found)
            ::freeaddrinfo(found);
        ::close(socket);
        return -1;
    }
    int result = 0;
    if (::connect(socket, found->ai_addr, found->ai_addrlen) != 0) {
        if (wouldBlock(errno)) {
            result = 1;
        } else {
            ::close(socket);
            result = -1;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

bool wait_readable(int socket, int timeout_ms)
{
    return waitFor(socket, POLLIN, timeout_ms);
}

bool wait_writable(int socket, int timeout_ms)
{
    return waitFor(socket, POLLOUT, timeout_ms);
}

int wait_connected(int socket, int timeout_ms)
{
    if (!wait_writable(socket, timeout_ms))
        return 1;
    // A refused connection also makes the socket writable, so only SO_ERROR tells success from
    // failure. The socket stays open on -1 and the caller has to close it.
    int error = 0;
    socklen_t size = sizeof(error);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return -1;
    return 0;
}

int bind_tcp_socket(const char* address, uint16_t port)
{
    const int s = create_socket(SOCK_STREAM);
    if (s < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The address must be numeric, since inet_pton does not resolve names. Port 0 lets the kernel
    // choose a free port.
    const bool ok = (!address || ::inet_pton(AF_INET, address, &local.sin_addr) == 1)
                    && ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0
                    && ::listen(s, SOMAXCONN) == 0;
    if (!ok) {
        ::close(s);
        return -1;
    }
    return s;
}

int socket_timeout_ms(int timeout_s)
{
    // The jump lies at 5: a value of 4 gives 10000 ms, 5 gives 5000 ms.
    return (timeout_s < 5 ? 10 : timeout_s) * 1000;
}

size_t recv_with_timeout(int socket, void* buffer, size_t length, bool* closed, int timeout_s)
{
    return recv_with_timeout_ms(socket, buffer, length, closed, socket_timeout_ms(timeout_s));
}

bool send_with_timeout(int socket, const void* buffer, size_t length, int timeout_s)
{
    return send_with_timeout_ms(socket, buffer, length, socket_timeout_ms(timeout_s));
}

size_t recv_with_timeout_ms(int socket, void* buffer, size_t length, bool* closed, int timeout_ms)
{
    // Returning here leaves closed unwritten, so the caller should set it beforehand. A length of
    // 0 also waits first, but takes no data from the socket.
    if (!wait_readable(socket, timeout_ms) || length == 0)
        return 0;
    char* bytes = static_cast<char*>(buffer);
    size_t count = 0;
    int waited = 0;
    while (count < length) {
        // Never blocks, so that the time-out holds for blocking sockets too.
        const ssize_t got = ::recv(socket, bytes + count, length - count, MSG_DONTWAIT);
        if (got > 0) {
            count += static_cast<size_t>(got);
            // Each arrival restarts the count, so the time-out limits the silence between pieces
            // and not the whole transfer.
            waited = 0;
            if (closed)
                *closed = false;
            continue;
        }
        if (got < 0 && (wouldBlock(errno) || errno == EINTR)) {
            wait_readable(socket, kStepMs);
            // Counts steps, not measured time: with 50 ms, five waits without data end the call
            // and return what has come so far.
            waited += kStepMs;
            if (waited >= timeout_ms)
                return count;
            continue;
        }
        if (closed)
            *closed = true;  // the peer closed (0) or the socket failed
        return count;
    }
    return count;
}

bool send_with_timeout_ms(int socket, const void* buffer, size_t length, int timeout_ms)
{
    if (!wait_writable(socket, timeout_ms))
        return false;
    const char* bytes = static_cast<const char*>(buffer);
    size_t count = 0;
    int waited = 0;
    for (;;) {
        // MSG_NOSIGNAL makes a closed peer show up as an error instead of a SIGPIPE that would end
        // the process.
        const ssize_t put = ::send(socket, bytes + count, length - count, MSG_NOSIGNAL | MSG_DONTWAIT);
        // A length of 0 ends here, so sending nothing returns false.
        if (put == 0)
            return false;
        if (put > 0) {
            count += static_cast<size_t>(put);
            if (count >= length)
                return true;
            // Progress restarts the count, as in recv_with_timeout_ms. After a false return some
            // of the bytes may already have been sent.
            waited = 0;
            continue;
        }
        if (!wouldBlock(errno))
            return false;  // interrupted or failed
        wait_writable(socket, kStepMs);
        waited += kStepMs;
        if (waited >= timeout_ms)
            return false;
    }
}

}  // namespace kqwf
