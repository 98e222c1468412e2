#pragma once

#include "networking/connection/client_connector.h"
#include "networking/connection/connection_handler.h"

#include <asio/io_context.hpp>
#include <asio/ssl/context.hpp>

#include <memory>

namespace kqwf {

// A TLS client connection on io; it does nothing until start(). tls_method:
// 1 SSL 3.0, 2 TLS 1.0, 3 version-flexible, 4 TLS 1.1, anything else TLS 1.2.
// With verify_peer the server's chain is checked against the system CAs and
// the CA file of the TLS settings, and its certificate must name host.
SharedPtr<ITLSConnector> create_async_tls_connector(asio::io_context& io,
                                                    std::shared_ptr<IConnectionHandler> handler,
                                                    int node_type, int tls_method, const char* host, int port,
                                                    bool verify_peer, bool persistent, bool keep_timer,
                                                    int idle_timeout, ISharedBufferAllocator* allocator);

// The process-wide client context shared by all connectors of one method.
asio::ssl::context& async_tls_context(int tls_method);

} // namespace kqwf
