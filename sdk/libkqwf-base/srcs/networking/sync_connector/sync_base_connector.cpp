/*
 * Turns Asio's asynchronous operations into blocking calls with a time limit. Connecting resolves
 * the target, opens the TCP connection, sets socket options and, with a proxy enabled, negotiates
 * SOCKS over the same socket. Connects, reads, writes and negotiation steps go through one wait
 * routine that drives the private context on the calling thread. They share the last error, the
 * connected flag and the current stream, so one operation must finish before the next starts. A
 * failed transfer closes the stream and clears the flag, and a later connect then builds a new
 * stream.
 */
#include "networking/sync_connector/sync_base_connector.h"

#include "base/log/logger.h"
#include "networking/sync_connector/connector_error.h"
#include "networking/sync_connector/socks_client.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <chrono>
#include <string>

namespace kqwf {

// Both pointers are borrowed: the context, and the TLS context if one is given, must outlive the
// stream built on them here and any later stream from renew_stream.
template <class I, class Stream>
SyncBaseConnectorT<I, Stream>::SyncBaseConnectorT(asio::io_context* io, asio::ssl::context* tls)
    : m_io(io), m_tls(tls), m_stream(std::make_shared<Adapter>(io, tls))
{}

template <class I, class Stream> SyncBaseConnectorT<I, Stream>::~SyncBaseConnectorT() = default;

template <class I, class Stream>
asio::error_code SyncBaseConnectorT<I, Stream>::bounded_wait(int timeout_ms,
                                                             const std::function<void(Completion)>& start,
                                                             std::size_t* transferred)
{
    // Both handlers capture these locals by reference, so neither may still be pending when this
    // method returns.
    bool done = false;
    bool expired = false;
    asio::error_code result;
    asio::steady_timer deadline(*m_io, std::chrono::milliseconds(timeout_ms));
    deadline.async_wait([&](const asio::error_code& ec) {
        // A timer that expires just as the operation completes may already be queued with a
        // success code. The done check keeps it from closing a healthy stream.
        if (ec != asio::error::operation_aborted && !done) {
            expired = true;
            // Closing the socket ends the operation with operation_aborted.
            asio::error_code ignored;
            m_stream->lowest_layer().close(ignored);
        }
    });
    start([&](const asio::error_code& ec, std::size_t n) {
        done = true;
        result = ec;
        if (transferred) {
            *transferred = n;
        }
    });
    // A context that ran out of work stays stopped. Without the restart the next wait would run no
    // handler and return an empty error, which reads as success.
    m_io->restart();
    // Loops until the context has no work left rather than until done is set. Cancelling the timer
    // makes its handler run with operation_aborted, and only then does run_one return 0.
    while (m_io->run_one()) {
        if (done) {
            deadline.cancel();
        }
    }
    // After a time-out the operation itself ends with operation_aborted, so the expired flag
    // decides what callers see. The transferred count still holds the bytes moved before the
    // deadline.
    return expired ? asio::error_code(asio::error::timed_out) : result;
}

template <class I, class Stream>
template <class S>
unsigned SyncBaseConnectorT<I, Stream>::stream_write(S& stream, const void* data, unsigned size,
                                                     int timeout_ms)
{
    std::size_t written = 0;
    m_lastError = bounded_wait(
        timeout_ms, [&](Completion done) { asio::async_write(stream, asio::buffer(data, size), done); },
        &written);
    // Part of the data may already have been sent, so the connection is given up rather than left
    // in the middle of a message.
    if (m_lastError) {
        close();
        m_connected = 0;
    }
    log::root_logger()->log(log::LV_DEBUG, "SyncClientT::write(...) ec.value=%d, ec.message=%s",
                            m_lastError.value(), m_lastError.message().c_str());
    return static_cast<unsigned>(written);
}

template <class I, class Stream>
template <class S>
unsigned SyncBaseConnectorT<I, Stream>::stream_read(S& stream, void* buffer, unsigned size, int timeout_ms)
{
    std::size_t received = 0;
    // async_read completes when the buffer is full or on an error. If the peer sends 3 of 10 bytes
    // and closes, received is 3, the error is eof, and the connection is dropped.
    m_lastError = bounded_wait(
        timeout_ms, [&](Completion done) { asio::async_read(stream, asio::buffer(buffer, size), done); },
        &received);
    if (m_lastError) {
        close();
        m_connected = 0;
    }
    log::root_logger()->log(log::LV_INFO, "read_ec, %d, %s", m_lastError.value(),
                            m_lastError.message().c_str());
    return static_cast<unsigned>(received);
}

template <class I, class Stream>
template <class S>
int SyncBaseConnectorT<I, Stream>::stream_read_some(S& stream, void* buffer, unsigned size, int timeout_ms)
{
    std::size_t received = 0;
    m_lastError = bounded_wait(
        timeout_ms, [&](Completion done) { stream.async_read_some(asio::buffer(buffer, size), done); },
        &received);
    // would_block means no data yet, not a broken connection, so the stream and the flag stay as
    // they are.
    if (m_lastError && m_lastError != asio::error::would_block) {
        close();
        m_connected = 0;
    }
    // Zero covers would_block as well as real failures; would_block() tells them apart.
    return m_lastError ? 0 : static_cast<int>(received);
}

template <class I, class Stream>
unsigned SyncBaseConnectorT<I, Stream>::write(const void* data, unsigned size, int timeout_ms)
{
    return stream_write(m_stream->stream(), data, size, timeout_ms);
}

template <class I, class Stream>
int SyncBaseConnectorT<I, Stream>::read_some(void* buffer, unsigned size, int timeout_ms)
{
    return stream_read_some(m_stream->stream(), buffer, size, timeout_ms);
}

template <class I, class Stream>
unsigned SyncBaseConnectorT<I, Stream>::read(void* buffer, unsigned size, int timeout_ms)
{
    return stream_read(m_stream->stream(), buffer, size, timeout_ms);
}

template <class I, class Stream> void SyncBaseConnectorT<I, Stream>::renew_stream()
{
    // connect_tcp calls this after ruling out an open stream, so each connect that gets this far
    // works on a new one and carries over no state from the last connection.
    if (!m_stream->is_open()) {
        m_stream = std::make_shared<Adapter>(m_io, m_tls);
    }
}

template <class I, class Stream>
bool SyncBaseConnectorT<I, Stream>::connect(const ServerOptions& options, int timeout_ms)
{
    return connect_tcp(options, timeout_ms);
}

template <class I, class Stream>
bool SyncBaseConnectorT<I, Stream>::connect_tcp(const ServerOptions& options, int timeout_ms)
{
    // The test looks at the stream, not at m_connected, which stays 1 after a plain close(). That
    // is what lets a closed connector connect again.
    if (m_stream->is_open()) {
        // Only a fresh or closed connector connects.
        m_lastError = asio::error::already_connected;
        close();
        m_connected = 0;
        return false;
    }
    renew_stream();
    // With a proxy the TCP connection goes to the proxy, and options.server is passed on only
    // inside the SOCKS request.
    const ServerAddress& target = options.proxy.enabled ? options.proxy.address : options.server;
    asio::ip::tcp::resolver resolver(*m_io);
    asio::error_code ec;
    auto endpoints = resolver.resolve(target.host, std::to_string(target.port),
                                      asio::ip::tcp::resolver::address_configured, ec);
    if (ec || endpoints.empty()) {
        // A name that can't be resolved is reported like a refused connection, so error() gives
        // the connect failure code, 3.
        m_lastError = asio::error::connection_refused;
        return false;
    }
    asio::ip::tcp::endpoint endpoint = *endpoints.begin();
    asio::ip::tcp::socket& socket = m_stream->lowest_layer();
    m_lastError = bounded_wait(
        timeout_ms,
        [&](Completion done) {
            asio::error_code open_ec;
            if (!socket.is_open()) {
                socket.open(endpoint.protocol(), open_ec);
            }
            // async_connect reports just an error code; the lambda adds a byte count of 0 to fit
            // Completion.
            socket.async_connect(endpoint, [done](const asio::error_code& e) { done(e, 0); });
        },
        nullptr);
    // The flag must be set before the SOCKS exchange, because negotiate_proxy treats a cleared
    // flag as a failed step.
    m_connected = m_lastError ? 0 : 1;
    if (!m_connected) {
        close();
        return false;
    }
    if (!set_socket_options()) {
        return false;
    }
    return !options.proxy.enabled || negotiate_proxy(options);
}

template <class I, class Stream> bool SyncBaseConnectorT<I, Stream>::set_socket_options()
{
    asio::ip::tcp::socket& socket = m_stream->lowest_layer();
    asio::error_code ec;
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    // Each option is tried only if the one before it succeeded, so ec keeps the first failure.
    if (!ec) {
        socket.set_option(asio::socket_base::linger(false, 30), ec);
    }
    if (!ec) {
        socket.non_blocking(true, ec);
    }
    if (ec) {
        m_lastError = ec;
        close();
        m_connected = 0;
        return false;
    }
    return true;
}

template <class I, class Stream>
bool SyncBaseConnectorT<I, Stream>::negotiate_proxy(const ServerOptions& options)
{
    // Each step runs in plain text on the TCP socket under its own deadline.
    struct Channel : ISocksChannel {
        SyncBaseConnectorT* self;
        explicit Channel(SyncBaseConnectorT* s) : self(s) {}
        bool send(const void* data, std::size_t size) override
        {
            unsigned n = static_cast<unsigned>(size);
            // A short transfer counts as failure, which gives the channel its exact-size-or-fail
            // rule. On a TLS stream, lowest_layer() is the TCP socket beneath the encryption.
            return self->stream_write(self->m_stream->lowest_layer(), data, n, self->m_socksTimeout) == n;
        }
        bool receive(void* data, std::size_t size) override
        {
            unsigned n = static_cast<unsigned>(size);
            return self->stream_read(self->m_stream->lowest_layer(), data, n, self->m_socksTimeout) == n;
        }
    } channel(this);
    if (socks_negotiate(channel, options.proxy, options.server) && m_connected) {
        return true;
    }
    // A refusal by the proxy can arrive through reads that succeeded, leaving m_lastError empty,
    // so an error is set here. A time-out is kept so that error() reports 4 instead of 3.
    if (m_lastError != asio::error::timed_out) {
        m_lastError = asio::error::connection_refused;
    }
    m_connected = 0;
    close();
    return false;
}

template <class I, class Stream> bool SyncBaseConnectorT<I, Stream>::would_block()
{
    return m_lastError == asio::error::would_block;
}

template <class I, class Stream> void SyncBaseConnectorT<I, Stream>::close()
{
    // Leaves m_connected and m_lastError alone; the failure paths clear the flag themselves next
    // to this call.
    m_stream->close();
}

template <class I, class Stream> void SyncBaseConnectorT<I, Stream>::interrupt()
{
    // The stream is only touched on the thread that runs the private context:
    // inside the operation in progress, or at the start of the next one. A
    // handler never run goes with the context, inside this connector.
    asio::post(*m_io, [this] {
        // The closed socket ends the pending operation while expired is still false, so the caller
        // gets the operation's own error and not timed_out.
        asio::error_code ignored;
        m_stream->lowest_layer().close(ignored);
    });
}

template <class I, class Stream> int SyncBaseConnectorT<I, Stream>::is_connected()
{
    // Reports the outcome of the last operations and does not probe the socket, so a peer that has
    // gone away shows up at the next read or write.
    return m_connected;
}

template <class I, class Stream> int SyncBaseConnectorT<I, Stream>::error()
{
    // The flag matters to the mapping: with no error recorded, a connected connector gives 0 and
    // an unconnected one gives 1.
    return map_connector_error(m_lastError, m_connected != 0);
}

template <class I, class Stream> int SyncBaseConnectorT<I, Stream>::error_value()
{
    return m_lastError.value();
}

// The member definitions live in this source file, so a stream type without an instantiation here
// would fail to link.
template class SyncBaseConnectorT<CountedSyncTcpConnector, asio::ip::tcp::socket>;
template class SyncBaseConnectorT<CountedSyncTcpConnector, asio::ssl::stream<asio::ip::tcp::socket>>;

} // namespace kqwf
