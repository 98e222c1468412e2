#pragma once

// One client connection: settings, state, events, send queue and stream.

#include "core/xmpp/XmppTypes.h"

ORVANCORE_API XmppConn* XmppConn_New(XmppCtx* ctx);
ORVANCORE_API XmppConn* XmppConn_Clone(XmppConn* conn);
// 1 when freed, 0 when only the count went down.
ORVANCORE_API int XmppConn_Release(XmppConn* conn);
// The owner's clean-up after its loop ended: socket, tables, queue.
ORVANCORE_API void XmppConn_Reset(XmppConn* conn);

ORVANCORE_API void XmppConn_SetJid(XmppConn* conn, const char* jid);
ORVANCORE_API const char* XmppConn_GetJid(const XmppConn* conn);
ORVANCORE_API void XmppConn_SetPass(XmppConn* conn, const char* pass);
ORVANCORE_API const char* XmppConn_GetPass(const XmppConn* conn);
ORVANCORE_API const char* XmppConn_GetBoundJid(const XmppConn* conn);
ORVANCORE_API void XmppConn_SetResource(XmppConn* conn, const char* resource);
ORVANCORE_API const char* XmppConn_GetResource(const XmppConn* conn);
ORVANCORE_API void XmppConn_SetConnectHost(XmppConn* conn, const char* host, unsigned short port);
ORVANCORE_API const char* XmppConn_GetConnectHost(const XmppConn* conn);
ORVANCORE_API unsigned short XmppConn_GetConnectPort(const XmppConn* conn);
ORVANCORE_API void XmppConn_SetAppVersion(XmppConn* conn, const char* version);
ORVANCORE_API void XmppConn_SetConnectVersion(XmppConn* conn, const char* version);
ORVANCORE_API void XmppConn_SetConnectTimeout(XmppConn* conn, int ms);
// Also the limit the owner gives a proxy handshake.
ORVANCORE_API int XmppConn_GetConnectTimeout(const XmppConn* conn);
ORVANCORE_API void XmppConn_SetAuthTimeout(XmppConn* conn, int ms);
ORVANCORE_API void XmppConn_DisableTls(XmppConn* conn);
ORVANCORE_API void XmppConn_EnableTls(XmppConn* conn);
ORVANCORE_API void XmppConn_SetTlsOffered(XmppConn* conn, int flag);
ORVANCORE_API XmppCtx* XmppConn_GetContext(const XmppConn* conn);
ORVANCORE_API int XmppConn_GetState(const XmppConn* conn);
ORVANCORE_API int XmppConn_GetSocket(const XmppConn* conn);
ORVANCORE_API int XmppConn_GetError(const XmppConn* conn);
ORVANCORE_API const char* XmppConn_GetStreamId(const XmppConn* conn);
ORVANCORE_API int XmppConn_IsAuthenticated(const XmppConn* conn);
ORVANCORE_API int XmppConn_IsSecured(const XmppConn* conn);

// TLS checks: on by default (system CAs, host name); a private CA file, the
// name to verify (else the JID's domain) and an explicit off switch.
ORVANCORE_API void XmppConn_SetTlsVerify(XmppConn* conn, int verify);
ORVANCORE_API void XmppConn_SetTlsCaFile(XmppConn* conn, const char* path);
ORVANCORE_API void XmppConn_SetTlsServerName(XmppConn* conn, const char* name);
// Credentials go only over TLS unless plain text is explicitly allowed.
ORVANCORE_API void XmppConn_SetAllowPlain(XmppConn* conn, int allow);
// Time limits of the login steps (15000) and of the TLS handshake (5000).
ORVANCORE_API void XmppConn_SetStepTimeout(XmppConn* conn, int ms);
ORVANCORE_API void XmppConn_SetTlsHandshakeTimeout(XmppConn* conn, int ms);
// Limits of one received stanza (element levels, bytes; 0 keeps the default
// 64 and 10 MiB): a stanza over one ends the stream as an XML parse error.
ORVANCORE_API void XmppConn_SetStanzaLimits(XmppConn* conn, int maxDepth, size_t maxBytes);

// 0 started, -1 failed (a login result is reported through the handler).
ORVANCORE_API int XmppConn_Connect(XmppConn* conn, const char* host, unsigned short port,
                                   XmppConnHandler handler, void* userdata);
// 0 started, 1 already connecting or connected, -1 failed.
ORVANCORE_API int XmppConn_Reconnect(XmppConn* conn);
ORVANCORE_API void XmppConn_Disconnect(XmppConn* conn);
ORVANCORE_API void XmppConn_Close(XmppConn* conn);

// Sequence number (0 or more), -1 not connected, -2/-3 out of memory, 0 when
// the stanza cannot be serialised.
ORVANCORE_API int XmppConn_Send(XmppConn* conn, XmppStanza* stanza);
ORVANCORE_API int XmppConn_SendRaw(XmppConn* conn, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
ORVANCORE_API void XmppConn_SetOpenHandler(XmppConn* conn, XmppOpenHandler handler);
ORVANCORE_API void XmppConn_SetError(XmppConn* conn, int code, int error, const char* text);
ORVANCORE_API void XmppConn_OpenStream(XmppConn* conn);
// A copy of a stanza text fit for a log line: the contents of the elements that
// carry credentials (digest, password, auth, response) replaced by "***", in
// one pass over the text; freed with XmppCtx_Free.
ORVANCORE_API char* XmppConn_MaskLogText(XmppCtx* ctx, const char* text);
