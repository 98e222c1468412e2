#pragma once

#include "client/web/IWebLibrary.h"

namespace Orvan {
struct NetworkProxy;
}

// The proxy of the embedded web pages, from the client's proxy settings: a
// SOCKS5 proxy at the stored address while the core's own requests go
// through it (inUse), whatever type is stored; else no proxy.
WebPageProxy webPageProxy(const Orvan::NetworkProxy& settings, bool inUse);

// Makes the client's current settings the application-wide Qt proxy, which
// the web engine follows (through the web library: nothing without it).
void applyWebPageProxy();
