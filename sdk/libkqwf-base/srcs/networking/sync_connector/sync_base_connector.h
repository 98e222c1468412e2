#pragma once

#include "networking/connection/socket_stream_adapter.h"
#include "networking/sync_connector/sync_tcp_connector.h"

#include <asio/error_code.hpp>

#include <cstddef>
#include <functional>
#include <memory>

namespace kqwf {

// The blocking operations over a stream (a TCP socket or a TLS stream), each
// one asynchronous operation run on the connector's private context under a
// deadline. Instantiated for the TCP socket and the TLS stream.
// The counted connector interface that the connectors below implement.
using CountedSyncTcpConnector = SharedObjectT<SyncTcpConnector, std_deleter<SyncTcpConnector>>;

template <class I, class Stream> class SyncBaseConnectorT : public I {
public:
    explicit SyncBaseConnectorT(asio::io_context* io, asio::ssl::context* tls = nullptr);
    ~SyncBaseConnectorT() override;

    bool connect(const ServerOptions& options, int timeout_ms) override;
    unsigned write(const void* data, unsigned size, int timeout_ms) override;
    int read_some(void* buffer, unsigned size, int timeout_ms) override;
    unsigned read(void* buffer, unsigned size, int timeout_ms) override;
    bool would_block() override;
    void close() override;
    int is_connected() override;
    int error() override;
    int error_value() override;
    void interrupt() override;

    // Each step of a SOCKS negotiation waits at most this long (30 s by default).
    void set_socks_timeout(int timeout_ms) { m_socksTimeout = timeout_ms; }

protected:
    using Completion = std::function<void(const asio::error_code&, std::size_t)>;
    using Adapter = socket_stream_adapter_t<Stream>;

    // Runs start(completion) until it completes or the deadline passes (then
    // the stream is closed and the result is timed_out).
    asio::error_code bounded_wait(int timeout_ms, const std::function<void(Completion)>& start,
                                  std::size_t* transferred);
    // The TCP part of connect: resolve, connect, options, SOCKS.
    bool connect_tcp(const ServerOptions& options, int timeout_ms);
    // A fresh stream when the previous one was closed.
    void renew_stream();

    template <class S> unsigned stream_write(S& stream, const void* data, unsigned size, int timeout_ms);
    template <class S> unsigned stream_read(S& stream, void* buffer, unsigned size, int timeout_ms);
    template <class S> int stream_read_some(S& stream, void* buffer, unsigned size, int timeout_ms);

    asio::io_context* m_io;
    asio::ssl::context* m_tls;
    int m_connected = 0;
    asio::error_code m_lastError;
    std::shared_ptr<Adapter> m_stream;
    int m_socksTimeout = 30000;

private:
    bool set_socket_options();
    bool negotiate_proxy(const ServerOptions& options);
};

} // namespace kqwf
