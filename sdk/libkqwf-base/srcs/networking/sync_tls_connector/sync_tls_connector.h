#pragma once

#include "networking/sync_connector/sync_tcp_connector.h"

namespace kqwf {

// TLS method selectors: 1 SSL 3.0, 2 TLS 1.0, 3 highest version both sides
// support, 4 TLS 1.1, anything else TLS 1.2. A method that this OpenSSL does
// not offer falls back to TLS 1.2.
SharedPtr<SyncTcpConnector> create_sync_tls_connector(int tls_method);

} // namespace kqwf
