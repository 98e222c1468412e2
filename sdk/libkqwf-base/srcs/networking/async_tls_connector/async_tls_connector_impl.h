/*
 * Declares the TLS client connector. Its base class supplies the timer, the write queue and the
 * reconnect decisions, and calls the protected overrides here when a connect is due or must be
 * logged.
 */
#pragma once

#include "networking/connection/async_client_connector.h"
#include "networking/connection/client_connector.h"

#include <asio/ssl/stream.hpp>
#include <asio/ssl/verify_context.hpp>

#include <string>

namespace kqwf {

// Resolves, connects to the first address and counts as connected once the
// TLS handshake is done.
class AsyncTLSConnectorImpl
    : public AsyncClientConnectorT<ITLSConnector, asio::ssl::stream<asio::ip::tcp::socket>, kTlsConnector> {
public:
    AsyncTLSConnectorImpl(asio::io_context& io, asio::ssl::context& tls, const char* host, int port,
                          bool verify_peer, const std::string& ca_file, ISharedBufferAllocator* allocator);
    ~AsyncTLSConnectorImpl() override;

protected:
    // Reached on the I/O context from start(), from a timer tick or from a write queued while
    // disconnected.
    void request_connect() override;
    void log_timer_reconnect() override;
    const char* queued_reconnect_format() const override;

private:
    void connect_task();
    void prepare_verification();
    void handle_connect(const asio::error_code& ec);
    void handle_handshake(const asio::error_code& ec);

    bool m_verifyPeer;
    std::string m_caFile;
};

} // namespace kqwf
