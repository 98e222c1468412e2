#pragma once

// TLS client session on a connected socket (OpenSSL).

#include "core/xmpp/XmppTypes.h"

// How a session checks its peer. Verification is on unless switched off; it
// uses the system's CAs plus an optional CA file and checks the server name
// (a host name, also sent as SNI, or an IP address).
struct XmppTlsConfig {
    int verify;
    const char* caFile;
    const char* serverName;
    int handshakeTimeoutMs;
};

// Why XmppTls_New made no session.
enum XmppTlsProblem {
    XMPP_TLS_OK = 0,
    XMPP_TLS_NO_SESSION = 1,     // the library could not make one (memory)
    XMPP_TLS_BAD_CA_FILE = 2,    // the CA file given cannot be loaded
    XMPP_TLS_NO_SERVER_NAME = 3, // verification on, but no usable name to check
};

ORVANCORE_API void XmppTls_Init();
ORVANCORE_API void XmppTls_Shutdown();
// None when the session cannot be made; *problem (when given) says why.
ORVANCORE_API XmppTls* XmppTls_New(XmppCtx* ctx, int sock, const XmppTlsConfig* config,
                                   int* problem = nullptr);
ORVANCORE_API void XmppTls_Free(XmppTls* tls);
// 1 handshake done, 0 failed (error category stored).
ORVANCORE_API int XmppTls_Start(XmppTls* tls);
ORVANCORE_API int XmppTls_Stop(XmppTls* tls);
ORVANCORE_API int XmppTls_Read(XmppTls* tls, void* buf, size_t len);
ORVANCORE_API int XmppTls_Write(XmppTls* tls, const void* data, size_t len);
ORVANCORE_API int XmppTls_Pending(XmppTls* tls);
ORVANCORE_API int XmppTls_GetError(const XmppTls* tls);
// Why the last handshake, read or write failed ("TLS handshake failed:
// certificate not trusted (...)."); empty before any failure.
ORVANCORE_API const char* XmppTls_GetReason(const XmppTls* tls);
// The text of an XmppTlsProblem; none for XMPP_TLS_OK.
ORVANCORE_API const char* XmppTls_ProblemText(int problem);
// Certificate check result of the last handshake (0 when it passed or was off).
ORVANCORE_API long XmppTls_GetVerifyResult(const XmppTls* tls);
ORVANCORE_API bool XmppTls_IsRecoverable(int category);
ORVANCORE_API int XmppTls_ClearPendingWrite(XmppTls* tls);
ORVANCORE_API int XmppTls_SetCredentials(XmppTls* tls, const char* file);
