#pragma once

// SOCKS5 (RFC 1928, RFC 1929) and SOCKS4 handshake on a connected socket.

#include "core/xmpp/XmppTypes.h"

// 1 success, 0 failure. Version 5 runs SOCKS5, any other SOCKS4. The whole
// exchange ends within timeoutMs (0: no overall limit).
ORVANCORE_API int XmppSocks_Handshake(int version, int sock, const char* host, unsigned short port,
                                      const char* user, const char* pass, int timeoutMs);
