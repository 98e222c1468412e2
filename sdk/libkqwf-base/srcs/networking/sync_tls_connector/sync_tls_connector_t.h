#pragma once

#include "networking/sync_connector/sync_base_connector.h"

namespace kqwf {

// Adds the TLS client handshake to the blocking connector: connect runs the
// TCP connect (and SOCKS) on the socket under the TLS stream, then the
// handshake with the same time-out. The peer is checked as the process-wide
// TLS settings say (chain and host name by default).
template <class I, class Stream> class SyncTLSConnectorT : public SyncBaseConnectorT<I, Stream> {
public:
    SyncTLSConnectorT(asio::io_context* io, asio::ssl::context* tls);

    bool connect(const ServerOptions& options, int timeout_ms) override;
    // 1 once the handshake succeeded.
    int handshake(int timeout_ms);
    int handshake_done() const { return m_handshake; }

protected:
    // Whether the peer's certificate must name the host connected to.
    bool m_verifyHost = true;

private:
    void prepare_peer_check(const char* host);

    int m_handshake = 0;
};

} // namespace kqwf
