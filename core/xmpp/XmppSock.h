#pragma once

// Non-blocking TCP sockets with readiness waits; errors use the numbers of the
// wire protocol's original platform (10035 would block and so on).

#include "core/xmpp/XmppTypes.h"

enum XmppSockError {
    XMPP_SOCK_EINTR = 10004,
    XMPP_SOCK_EACCES = 10013,
    XMPP_SOCK_EINVAL = 10022,
    XMPP_SOCK_EWOULDBLOCK = 10035,
    XMPP_SOCK_EINPROGRESS = 10036,
    XMPP_SOCK_EMSGSIZE = 10040,
    XMPP_SOCK_EADDRINUSE = 10048,
    XMPP_SOCK_ENETDOWN = 10050,
    XMPP_SOCK_ENETUNREACH = 10051,
    XMPP_SOCK_ECONNABORTED = 10053,
    XMPP_SOCK_ECONNRESET = 10054,
    XMPP_SOCK_ENOBUFS = 10055,
    XMPP_SOCK_ENOTCONN = 10057,
    XMPP_SOCK_ETIMEDOUT = 10060,
    XMPP_SOCK_ECONNREFUSED = 10061,
    XMPP_SOCK_EHOSTUNREACH = 10065,
    XMPP_SOCK_HOST_NOT_FOUND = 11001
};

// Readiness wait before each read and write.
enum { XMPP_SOCK_IO_WAIT_MS = 10000 };

ORVANCORE_API int XmppSock_Initialize();
ORVANCORE_API void XmppSock_Shutdown();
// Socket (also stored in *sock) connected or connecting, or -1.
ORVANCORE_API int XmppSock_Connect(int* sock, const char* host, unsigned short port);
ORVANCORE_API int XmppSock_Read(int sock, void* buf, size_t len);
ORVANCORE_API int XmppSock_Write(int sock, const void* data, size_t len);
// 0 when the socket has a peer, else the connect error.
ORVANCORE_API int XmppSock_ConnectError(int sock);
ORVANCORE_API int XmppSock_Close(int sock);
ORVANCORE_API int XmppSock_SetNonblocking(int sock);
ORVANCORE_API int XmppSock_SetBlocking(int sock);
// Last error of this thread's socket calls.
ORVANCORE_API int XmppSock_Error();
ORVANCORE_API bool XmppSock_IsRecoverable(int error);
ORVANCORE_API int XmppSock_MapErrno(int err);

// 1 ready, 0 timed out, -1 failed.
ORVANCORE_API int XmppSock_WaitReadable(int sock, int ms);
ORVANCORE_API int XmppSock_WaitWritable(int sock, int ms);
