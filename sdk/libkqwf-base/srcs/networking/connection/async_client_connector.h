/*
 * Adds connecting and reconnecting to the connection core, leaving the actual connect to the
 * derived class through request_connect(). An attempt begins in one of three ways: start(), a
 * timer tick on a closed persistent connection, or a write queued while disconnected with
 * reconnect on. The last two first check m_connecting, so they do not add a second attempt to a
 * running one.
 */
#pragma once

#include "networking/connection/async_base_connection.h"
#include "networking/connection/connection_handler.h"

#include <asio/post.hpp>

namespace kqwf {

// What the TCP and TLS connectors share on top of the connection base: the
// reconnect options, the connect-attempt count and the reconnect decisions.
template <class I, class Stream, int N>
class AsyncClientConnectorT
    : public AsyncBaseConnectionT<SharedObjectT<I, std_deleter<I>>, Stream, IConnectionHandler, N> {
    using Parent = AsyncBaseConnectionT<SharedObjectT<I, std_deleter<I>>, Stream, IConnectionHandler, N>;

public:
    AsyncClientConnectorT(asio::io_context& io, asio::ssl::context* tls, const char* host, int port,
                          ISharedBufferAllocator* allocator)
        : Parent(io, tls, allocator)
    {
        this->m_host = host ? host : "";
        this->m_port = port;
    }

    bool set_keep_timer(bool on) override { return this->m_keepTimer = on; }
    bool set_reconnect(bool on) override { return m_reconnect = on; }
    // Connect attempts in flight.
    uint32_t connecting() const { return m_connecting; }

    void start() override
    {
        asio::post(*this->m_io, this->task([this] {
            // m_lastActive begins at 0, so without this the first tick would measure the idle time
            // from 0 and could close the new connection.
            this->touch();
            request_connect();
            this->start_timer();
        }));
    }

    // The handler sees ticks only while connected or while the socket is open. On a closed socket
    // the tick is used to reconnect, which needs keep_timer() as well as persistent(), since
    // handle_timer() otherwise returns before calling this.
    void on_tick(const int64_t& now) override
    {
        if (this->is_connected() || !this->is_closed()) {
            if (this->m_handler) {
                this->m_handler->on_timer(this, now);
            }
            return;
        }
        // A read of the old socket may still await its callback; reconnecting waits until it is
        // done.
        if (this->is_reading() || m_connecting != 0 || !this->persistent()) {
            return;
        }
        log_timer_reconnect();
        request_connect();
    }

    void on_write_queued(bool connected) override
    {
        if (connected || m_connecting != 0 || !m_reconnect) {
            return;
        }
        log::root_logger()->log(log::LV_DEBUG, queued_reconnect_format(), this->m_host.c_str(),
                                static_cast<int>(this->m_port), this->node_type());
        request_connect();
    }

protected:
    virtual void request_connect() = 0;
    virtual void log_timer_reconnect() = 0;
    virtual const char* queued_reconnect_format() const = 0;

    // A TLS stream cannot be reused once closed; a fresh holder for each try.
    void renew_socket_if_closed()
    {
        if (this->is_closed()) {
            this->m_socket = std::make_shared<typename Parent::Adapter>(this->m_io, this->m_tls);
        }
    }

    // A failed attempt reaches the handler as a read of 0 bytes, then a close.
    void connect_failed(const asio::error_code& ec)
    {
        // Noted before on_read, because the handler may close the socket in that callback. An open
        // socket gets its on_close from _stop(); for one that never opened _stop() returns early,
        // so it is sent below.
        const bool open = !this->is_closed();
        if (this->m_handler) {
            this->m_handler->on_read(ec.value(), 0, this, create_shared_buffer(0, this->m_allocator));
        }
        if (!open) {
            log::root_logger()->log(log::LV_ERROR, "native socket does not open >> ec = %d, msg=%s",
                                    ec.value(), ec.message().c_str());
            if (this->m_handler) {
                this->m_handler->on_close(this);
            }
            if (!this->keep_timer()) {
                // Posted so that it runs after start() has armed the timer, should the attempt
                // fail while still inside request_connect().
                asio::post(*this->m_io, this->task([this] { this->cancel_timer(); }));
            }
        }
        this->_stop();
    }

    bool m_reconnect = false;
    std::atomic<uint32_t> m_connecting{0};
};

} // namespace kqwf
