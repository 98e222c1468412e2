/*
 * Implements the lifetime, timer and shutdown side of the connection. Requests from outside are
 * moved to the I/O context, and the different ways of closing meet in _stop(), which shuts the
 * socket, tells the handler and ends the timer unless it is to be kept. The timer re-arms itself
 * after each normal tick.
 */
#pragma once

// Definitions of AsyncBaseConnectionT; included by its header only.

#include "base/log/logger.h"
#include "networking/connection/connection_timing.h"

#include <asio/dispatch.hpp>
#include <asio/post.hpp>

namespace kqwf {

#define KQWF_ABC_TEMPLATE template <class Base, class Stream, class Handler, int N>
#define KQWF_ABC AsyncBaseConnectionT<Base, Stream, Handler, N>

KQWF_ABC_TEMPLATE
KQWF_ABC::AsyncBaseConnectionT(asio::io_context& io, asio::ssl::context* tls,
                               ISharedBufferAllocator* allocator)
    : m_socket(std::make_shared<Adapter>(&io, tls)), m_io(&io), m_timer(io), m_allocator(allocator),
      m_tls(tls)
{}

// Stopping first means that a socket still open is reported through on_close before on_destroy.
// The handler gets a raw pointer to an object already being destroyed and must not keep it.
KQWF_ABC_TEMPLATE
KQWF_ABC::~AsyncBaseConnectionT()
{
    log::root_logger()->log(log::LV_DEBUG, "~AsyncBaseConnectionT()=%p", static_cast<void*>(this));
    _stop();
    if (this->m_handler) {
        this->m_handler->on_destroy(this);
    }
    m_pending.clear();
    cancel_timer();
    m_socket.reset();
    this->m_handler.reset();
}

KQWF_ABC_TEMPLATE
bool KQWF_ABC::is_soft_error(const asio::error_code& ec)
{
    return ec == asio::error::would_block || ec == asio::error::try_again;
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::touch()
{
    this->m_lastActive = ConnectionTiming::now();
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::write(SharedPtr<ISharedBuffer> data)
{
    // asio::post never runs the task inside this call, so a write() made from a handler callback
    // cannot cut into the read or write step that called the handler.
    ConstWriteBuffer view(data);
    asio::post(*m_io, task([this, view] { write_task(view); }));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::write(const char* data, unsigned size)
{
    if (!data || size == 0) {
        return;
    }
    SharedPtr<ISharedBuffer> buffer = create_shared_buffer(size, m_allocator);
    buffer->assign(data, size);
    write(buffer);
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::continue_read(SharedPtr<ISharedBuffer> data)
{
    // On the I/O context dispatch runs this at once. handle_read() relies on that: the new read is
    // already counted when it goes on to start_read().
    asio::dispatch(*m_io, task([this, data] {
        log::root_logger()->log(log::LV_DEBUG,
                                "AsyncBaseConnectionT(%p), continue to read, need more data...",
                                static_cast<void*>(this));
        ReadBuffer::make_room(*data, kReadCapacity);
        do_read(data);
    }));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::close()
{
    asio::dispatch(*m_io, task([this] { _stop(); }));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::stop()
{
    // Unlike close(), this always returns before the connection is shut, even on the I/O context.
    asio::post(*m_io, task([this] { _stop(); }));
}

KQWF_ABC_TEMPLATE
int KQWF_ABC::remote_port()
{
    // Only sessions (N is 1) ask the socket; a client keeps its configured port. A failed lookup
    // yields port 0, so the next call tries again.
    if (N == 1 && this->m_connected && m_port == 0) {
        asio::error_code ec;
        const auto endpoint = lowest_layer().remote_endpoint(ec);
        m_port = endpoint.port();
    }
    return m_port;
}

KQWF_ABC_TEMPLATE
const char* KQWF_ABC::remote_address()
{
    if (N == 1 && this->m_connected && m_host == "0.0.0.0") {
        try {
            asio::error_code ec;
            const auto endpoint = lowest_layer().remote_endpoint(ec);
            m_host = endpoint.address().to_string();
        } catch (...) {
            close();
            return "";
        }
    }
    return m_host.c_str();
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::on_tick(const int64_t& now)
{
    if (this->m_handler) {
        this->m_handler->on_timer(this, now);
    }
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::start_timer()
{
    m_timer.expires_after(ConnectionTiming::tick_period());
    m_timer.async_wait(ec_handler([this](const asio::error_code& ec) { handle_timer(ec); }));
}

// With a timeout of 60 and the last activity at 100, a tick at 160 keeps the connection and one at
// 161 closes it. Without keep_timer() a closed connection ends its timer here; with it, ticks go
// on so that a client can reconnect.
KQWF_ABC_TEMPLATE
void KQWF_ABC::handle_timer(const asio::error_code& ec)
{
    const int64_t now = ConnectionTiming::now();
    const auto idle = static_cast<uint32_t>(now - this->m_lastActive);
    if (is_closed() || idle > this->m_idleTimeout) {
        close();
        if (!this->keep_timer()) {
            return;
        }
    }
    on_tick(now);
    // A cancelled wait still delivers its tick but does not arm the timer again.
    if (ec == asio::error::operation_aborted) {
        return;
    }
    start_timer();
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::cancel_timer()
{
    try {
        m_timer.cancel();
    } catch (const std::exception&) {
        // Nothing is waiting then.
    }
}

// Must run on the I/O context. Once the socket is shut, later calls return early, so the handler
// gets no second on_close for it.
KQWF_ABC_TEMPLATE
void KQWF_ABC::_stop()
{
    this->m_connected = false;
    if (!m_socket || !m_socket->is_open()) {
        return;
    }
    log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p)::_stop() this->psocket_=%p --> start",
                            static_cast<void*>(this), static_cast<void*>(m_socket.get()));
    m_socket->close();
    if (this->m_handler) {
        log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p)::_stop() --> handler->on_close",
                                static_cast<void*>(this));
        this->m_handler->on_close(this);
    }
    if (!this->keep_timer()) {
        cancel_timer();
    }
}

#undef KQWF_ABC
#undef KQWF_ABC_TEMPLATE

} // namespace kqwf

#include "networking/connection/async_base_connection_io.h"
