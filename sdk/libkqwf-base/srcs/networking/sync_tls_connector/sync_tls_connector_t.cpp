/*
 * Runs a blocking connect in three steps: TCP first, then the peer checks set on the stream, then
 * the TLS handshake. The order is fixed, since the server name travels in the first handshake
 * message and the verify callback must be in place before the certificate arrives. The time-out is
 * given to the TCP step and again to the handshake, so connect() with 2000 may take about twice
 * that.
 */
#include "networking/sync_tls_connector/sync_tls_connector_t.h"

#include "base/log/logger.h"

#include <asio/ip/address.hpp>
#include <asio/ssl/host_name_verification.hpp>

#include <openssl/ssl.h>

namespace kqwf {

template <class I, class Stream>
SyncTLSConnectorT<I, Stream>::SyncTLSConnectorT(asio::io_context* io, asio::ssl::context* tls)
    : SyncBaseConnectorT<I, Stream>(io, tls)
{}

template <class I, class Stream>
bool SyncTLSConnectorT<I, Stream>::connect(const ServerOptions& options, int timeout_ms)
{
    // Cleared first, so a failed reconnect doesn't report the earlier handshake.
    m_handshake = 0;
    if (!this->connect_tcp(options, timeout_ms)) {
        return false;
    }
    prepare_peer_check(options.server.host);
    return handshake(timeout_ms) == 1;
}

template <class I, class Stream> void SyncTLSConnectorT<I, Stream>::prepare_peer_check(const char* host)
{
    Stream& stream = this->m_stream->stream();
    asio::error_code ec;
    asio::ip::make_address(host, ec);
    if (ec) {
        // Server name indication is for names only, not addresses.
        SSL_set_tlsext_host_name(stream.native_handle(), host);
    }
    if (m_verifyHost) {
        stream.set_verify_callback(asio::ssl::host_name_verification(host), ec);
    }
}

template <class I, class Stream> int SyncTLSConnectorT<I, Stream>::handshake(int timeout_ms)
{
    if (!this->m_connected) {
        return 0;
    }
    Stream& stream = this->m_stream->stream();
    // The asynchronous handshake is started inside bounded_wait, which returns its error or that
    // of the wait. A handshake moves no application bytes, hence the 0 given to done.
    this->m_lastError = this->bounded_wait(
        timeout_ms,
        [&](typename SyncTLSConnectorT::Completion done) {
            stream.async_handshake(asio::ssl::stream_base::client,
                                   [done](const asio::error_code& e) { done(e, 0); });
        },
        nullptr);
    if (!this->m_lastError) {
        m_handshake = 1;
        return 1;
    }
    log::root_logger()->log(log::LV_ERROR, "SSL handle_handshake failed. code(%d),message(%s)",
                            this->m_lastError.value(), this->m_lastError.message().c_str());
    // The error is stored and logged before the close, and m_handshake is left as it was, 0 when
    // called from connect().
    this->close();
    return 0;
}

// The template bodies are in this source file, so another connector or stream type needs its own
// instantiation here.
template class SyncTLSConnectorT<CountedSyncTcpConnector, asio::ssl::stream<asio::ip::tcp::socket>>;

} // namespace kqwf
