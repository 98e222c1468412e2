#pragma once

#include <QNetworkProxy>

namespace Orvan {
struct NetworkProxy;
}

// The proxy of the embedded web pages, from the client's proxy settings:
// type 1 an HTTP proxy; type 2 a SOCKS5 proxy while the core's own requests
// go through it (socksInUse); anything else no proxy.
QNetworkProxy webPageProxy(const Orvan::NetworkProxy& settings, bool socksInUse);

// Makes the client's current settings the application-wide Qt proxy, which
// the web engine follows.
void applyWebPageProxy();
