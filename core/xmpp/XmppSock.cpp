/*
 * Wraps IPv4 TCP sockets and turns errno values into the error numbers of the header. Connecting
 * only starts the connection: the caller waits until the socket is writable, then asks
 * XmppSock_ConnectError how it ended. Reads and writes first wait for readiness with a time limit.
 * Failures of connecting, waiting and transferring leave their code in a per-thread variable that
 * XmppSock_Error returns.
 */
#include "core/xmpp/XmppSock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Successful reads, writes and waits leave it alone, so it means something only right after a
// failure.
thread_local int t_lastError = 0;

int fail(int err)
{
    t_lastError = XmppSock_MapErrno(err);
    return -1;
}

// A result of 1 can also mean a hangup or socket error, which poll reports unasked; the following
// recv or send brings it out. A negative ms waits without limit.
int waitFor(int sock, short events, int ms)
{
    pollfd p{sock, events, 0};
    int rc;
    do {
        // A signal can interrupt poll; the wait then starts again instead of failing.
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return fail(errno);
    if (rc == 0) {
        t_lastError = XMPP_SOCK_ETIMEDOUT;
        return 0;
    }
    return 1;
}

} // namespace

int XmppSock_MapErrno(int err)
{
    switch (err) {
    case 0:
        return 0;
    case EINTR:
        return XMPP_SOCK_EINTR;
    case EACCES:
        return XMPP_SOCK_EACCES;
    case EINVAL:
        return XMPP_SOCK_EINVAL;
#if EAGAIN != EWOULDBLOCK
    // Where both names have one value, a second case label would not compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK:
        return XMPP_SOCK_EWOULDBLOCK;
    case EINPROGRESS:
        return XMPP_SOCK_EINPROGRESS;
    case EMSGSIZE:
        return XMPP_SOCK_EMSGSIZE;
    case EADDRINUSE:
        return XMPP_SOCK_EADDRINUSE;
    case ENETDOWN:
        return XMPP_SOCK_ENETDOWN;
    case ENETUNREACH:
        return XMPP_SOCK_ENETUNREACH;
    case ECONNABORTED:
        return XMPP_SOCK_ECONNABORTED;
    case EPIPE:
    case ECONNRESET:
        return XMPP_SOCK_ECONNRESET;
    case ENOBUFS:
        return XMPP_SOCK_ENOBUFS;
    case ENOTCONN:
        return XMPP_SOCK_ENOTCONN;
    case ETIMEDOUT:
        return XMPP_SOCK_ETIMEDOUT;
    case ECONNREFUSED:
        return XMPP_SOCK_ECONNREFUSED;
    case EHOSTUNREACH:
        return XMPP_SOCK_EHOSTUNREACH;
    default:
        // Other codes keep their number above 10000: EBADF, 9 on Linux, becomes 10009.
        return 10000 + err;
    }
}

int XmppSock_Initialize()
{
    return 0;
}

void XmppSock_Shutdown() {}

int XmppSock_Connect(int* out, const char* host, unsigned short port)
{
    *out = -1;
    // The longest port, 65535, needs six chars with its terminator.
    char service[8];
    std::snprintf(service, sizeof service, "%u", port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host, service, &hints, &res) != 0 || !res) {
        t_lastError = XMPP_SOCK_HOST_NOT_FOUND;
        return -1;
    }
    int sock = -1;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        sock = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (sock < 0) {
            fail(errno);
            continue;
        }
        // Must come before connect, which would otherwise block until the peer answers.
        XmppSock_SetNonblocking(sock);
        // A connection in progress counts as success, so later addresses are tried only when one
        // fails at once.
        if (::connect(sock, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
            t_lastError = 0;
            break;
        }
        // Recorded before close, which may change errno.
        fail(errno);
        ::close(sock);
        sock = -1;
    }
    ::freeaddrinfo(res);
    *out = sock;
    return sock;
}

// 0 means the peer closed its side; a timed-out wait gives -1 like an error.
int XmppSock_Read(int sock, void* buf, size_t len)
{
    if (waitFor(sock, POLLIN, XMPP_SOCK_IO_WAIT_MS) != 1)
        return -1;
    ssize_t n = ::recv(sock, buf, len, 0);
    if (n < 0)
        return fail(errno);
    return static_cast<int>(n);
}

int XmppSock_Write(int sock, const void* data, size_t len)
{
    if (waitFor(sock, POLLOUT, XMPP_SOCK_IO_WAIT_MS) != 1)
        return -1;
    // May take fewer bytes than len, so the caller must send the rest. MSG_NOSIGNAL turns a broken
    // connection into EPIPE instead of a signal that would end the process.
    ssize_t n = ::send(sock, data, len, MSG_NOSIGNAL);
    if (n < 0)
        return fail(errno);
    return static_cast<int>(n);
}

int XmppSock_ConnectError(int sock)
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
        return 0;
    int err = 0;
    socklen_t elen = sizeof err;
    // Reading SO_ERROR also clears it, so a second call can give ENOTCONN instead of the real
    // cause. A connection still in progress gives ENOTCONN too.
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &elen) == 0 && err != 0)
        t_lastError = XmppSock_MapErrno(err);
    else
        t_lastError = XMPP_SOCK_ENOTCONN;
    return t_lastError;
}

int XmppSock_Close(int sock)
{
    return ::close(sock);
}

int XmppSock_SetNonblocking(int sock)
{
    // The current flags are read first so that only O_NONBLOCK changes.
    int flags = ::fcntl(sock, F_GETFL, 0);
    return ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
}

int XmppSock_SetBlocking(int sock)
{
    int flags = ::fcntl(sock, F_GETFL, 0);
    return ::fcntl(sock, F_SETFL, flags & ~O_NONBLOCK);
}

int XmppSock_Error()
{
    return t_lastError;
}

// Expects a mapped code, not a raw errno.
bool XmppSock_IsRecoverable(int error)
{
    return error == XMPP_SOCK_EINTR || error == XMPP_SOCK_EWOULDBLOCK || error == XMPP_SOCK_EINPROGRESS;
}

int XmppSock_WaitReadable(int sock, int ms)
{
    return waitFor(sock, POLLIN, ms);
}

int XmppSock_WaitWritable(int sock, int ms)
{
    return waitFor(sock, POLLOUT, ms);
}
