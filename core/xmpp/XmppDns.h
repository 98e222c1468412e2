#pragma once

// SRV lookup (RFC 2782) with a DNS query of its own (RFC 1035) over UDP to the
// name servers of the system's resolver configuration.

#include "core/xmpp/XmppTypes.h"

// Where the lookup asks: the resolver configuration file, the server port
// and the wait for an answer from each server.
struct XmppDnsConfig {
    const char* resolvConf;
    unsigned short port;
    int timeoutMs;
};

// 1 with target and port from an SRV record; 0 with the domain and 5222.
ORVANCORE_API int XmppDns_ResolveSrv(const char* service, const char* proto, const char* domain, char* target,
                                     size_t targetSize, unsigned short* port);
// Test seam: replaces the process-wide configuration; none restores the default
// ("/etc/resolv.conf", port 53, 5000 ms per server).
ORVANCORE_API void XmppDns_SetConfig(const XmppDnsConfig* config);

enum { XMPP_DNS_MAX_SERVERS = 16, XMPP_DNS_TYPE_SRV = 33 };

// The IPv4 "nameserver" entries of a resolver file, in order; their count.
ORVANCORE_API int XmppDns_ReadNameServers(const char* path, char servers[][16], int max);
// A standard query for one name, type SRV, class IN; its length or -1.
ORVANCORE_API int XmppDns_BuildQuery(const char* name, uint16_t id, unsigned char* buf, size_t size);
// Reads an answer to the query with that id and name: 1 with the last SRV
// record's target and port, 0 without one (also when the name does not exist),
// -1 when it is not a valid answer, -2 when the server reports a failure.
ORVANCORE_API int XmppDns_ParseAnswer(const unsigned char* msg, size_t len, uint16_t id, const char* name,
                                      char* target, size_t targetSize, unsigned short* port);
