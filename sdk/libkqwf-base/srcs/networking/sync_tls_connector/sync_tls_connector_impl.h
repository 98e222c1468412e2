#pragma once

#include "networking/sync_tls_connector/sync_tls_connector_t.h"

#include <memory>

namespace kqwf {

using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// Owns the private I/O context and the TLS context, and configures the latter.
class SyncTlsConnectorImplBase : public SyncTLSConnectorT<CountedSyncTcpConnector, TlsStream> {
public:
    SyncTlsConnectorImplBase(std::shared_ptr<asio::ssl::context> tls, std::shared_ptr<asio::io_context> io);
    ~SyncTlsConnectorImplBase() override;
    bool is_server_side() override;

private:
    std::shared_ptr<asio::io_context> m_ioOwner;
    std::shared_ptr<asio::ssl::context> m_tlsOwner;
};

class SyncStarttlsConnectorImpl : public SyncTlsConnectorImplBase {
public:
    explicit SyncStarttlsConnectorImpl(int tls_method);
};

// The client context for a selector (see create_sync_tls_connector).
std::shared_ptr<asio::ssl::context> make_tls_client_context(int tls_method);

} // namespace kqwf
