#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>

#include <memory>

namespace kqwf {

namespace detail {

inline std::shared_ptr<asio::ip::tcp::socket> make_stream(asio::io_context* io, asio::ssl::context*,
                                                          asio::ip::tcp::socket*)
{
    return std::make_shared<asio::ip::tcp::socket>(*io);
}

inline std::shared_ptr<asio::ssl::stream<asio::ip::tcp::socket>>
make_stream(asio::io_context* io, asio::ssl::context* tls, asio::ssl::stream<asio::ip::tcp::socket>*)
{
    return std::make_shared<asio::ssl::stream<asio::ip::tcp::socket>>(*io, *tls);
}

inline asio::ip::tcp::socket& tcp_layer(asio::ip::tcp::socket& stream)
{
    return stream;
}
inline asio::ip::tcp::socket& tcp_layer(asio::ssl::stream<asio::ip::tcp::socket>& stream)
{
    return stream.next_layer();
}

inline void shutdown_stream(asio::ip::tcp::socket&) {}
// Sends close-notify without waiting for the peer's answer: a peer that never
// answers must not hold the calling thread.
inline void shutdown_stream(asio::ssl::stream<asio::ip::tcp::socket>& stream)
{
    asio::error_code ec;
    stream.next_layer().non_blocking(true, ec);
    stream.shutdown(ec);
}

} // namespace detail

// Holds a stream (a TCP socket, or a TLS stream over one) created on an I/O
// context; shared by a connection and its operations in flight.
template <class Stream> class socket_stream_adapter_t {
public:
    socket_stream_adapter_t(asio::io_context* io, asio::ssl::context* tls)
        : m_io(io), m_tls(tls), m_stream(detail::make_stream(io, tls, static_cast<Stream*>(nullptr)))
    {}

    asio::io_context* io_context() const { return m_io; }
    asio::ssl::context* tls_context() const { return m_tls; }
    const std::shared_ptr<Stream>& stream_ptr() const { return m_stream; }
    Stream& stream() { return *m_stream; }
    asio::ip::tcp::socket& lowest_layer() { return detail::tcp_layer(*m_stream); }

    bool is_open() const { return m_stream && detail::tcp_layer(*m_stream).is_open(); }

    // TLS shutdown (TLS streams), receive shutdown and close; errors ignored.
    void close()
    {
        if (!is_open()) {
            return;
        }
        detail::shutdown_stream(*m_stream);
        asio::error_code ec;
        lowest_layer().shutdown(asio::socket_base::shutdown_receive, ec);
        lowest_layer().close(ec);
    }

private:
    asio::io_context* m_io;
    asio::ssl::context* m_tls;
    std::shared_ptr<Stream> m_stream;
};

} // namespace kqwf
