#pragma once

// Definitions of AsyncBaseConnectionT; included by its header only.

#include "base/log/logger.h"
#include "networking/connection/connection_timing.h"

#include <asio/dispatch.hpp>
#include <asio/post.hpp>

#include <algorithm>

namespace kqwf {

#define KQWF_ABC_TEMPLATE template <class Base, class Stream, class Handler, int N>
#define KQWF_ABC AsyncBaseConnectionT<Base, Stream, Handler, N>

KQWF_ABC_TEMPLATE
KQWF_ABC::AsyncBaseConnectionT(asio::io_context& io, asio::ssl::context* tls,
                               ISharedBufferAllocator* allocator)
    : m_socket(std::make_shared<Adapter>(&io, tls)), m_io(&io), m_timer(io), m_allocator(allocator),
      m_tls(tls)
{
}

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
void KQWF_ABC::touch() { this->m_lastActive = ConnectionTiming::now(); }

KQWF_ABC_TEMPLATE
void KQWF_ABC::write(SharedPtr<ISharedBuffer> data)
{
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
    asio::dispatch(*m_io, task([this, data] {
        log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p), continue to read, need more data...",
                                static_cast<void*>(this));
        if (data->capacity() - data->size() < kReadCapacity) {
            data->reserve(kReadCapacity);
        }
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
    asio::post(*m_io, task([this] { _stop(); }));
}

KQWF_ABC_TEMPLATE
int KQWF_ABC::remote_port()
{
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
void KQWF_ABC::write_task(ConstWriteBuffer view)
{
    if (this->m_connected && m_writes == 0) {
        do_write(view);
        return;
    }
    if (m_pending.size() >= kMaxPending) {
        m_pending.pop_front();
        log::root_logger()->log(
            log::LV_ERROR, "%s",
            "AsyncBaseConnectionT::Pending write data queue is too large, abandoned queue's front data.");
    }
    m_pending.push_back(view.buffer());
    on_write_queued(this->m_connected);
    log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p),Push to self queue, size=%d",
                            static_cast<void*>(this), static_cast<int>(m_pending.size()));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::do_write(ConstWriteBuffer view)
{
    if (is_closed()) {
        return;
    }
    const uint32_t n = std::min(view.remaining(), kMaxWrite);
    ++m_writes;
    std::shared_ptr<Adapter> socket = m_socket;
    socket->stream().async_write_some(
        asio::buffer(view.next(), n), io_handler([this, view, socket](const asio::error_code& ec, std::size_t bytes) {
            handle_write(ec, static_cast<unsigned>(bytes), view);
        }));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::handle_write(const asio::error_code& ec, unsigned bytes, ConstWriteBuffer view)
{
    --m_writes;
    touch();
    if (ec && !is_soft_error(ec)) {
        log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p)::handle_write>>(%s:%d)-> has error = %d",
                                static_cast<void*>(this), remote_address(), remote_port(), ec.value());
        if (this->m_handler) {
            this->m_handler->on_write(ec.value(), bytes, this, view.buffer());
        }
        close();
        return;
    }
    view.consume(bytes);
    if (!view.complete()) {
        // The rest of this buffer goes before anything else.
        do_write(view);
        return;
    }
    log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p)::handle_write>>(%s:%d)->%d bytes",
                            static_cast<void*>(this), remote_address(), remote_port(), static_cast<int>(bytes));
    if (this->m_handler) {
        this->m_handler->on_write(ec.value(), bytes, this, view.buffer());
    }
    if (this->persistent()) {
        write_next();
        if (!is_closed()) {
            start_read();
        }
    }
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::write_next()
{
    if (m_pending.empty()) {
        return;
    }
    ConstWriteBuffer view(m_pending.front());
    m_pending.pop_front();
    do_write(view);
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::start_read()
{
    if (!this->m_connected || m_reads != 0 || is_closed() || !m_autoRead) {
        return;
    }
    do_read(create_shared_buffer(kReadCapacity, m_allocator));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::do_read(SharedPtr<ISharedBuffer> data)
{
    if (is_closed()) {
        return;
    }
    if (data->capacity() == data->size()) {
        data->reserve(kReadCapacity);
    }
    ReadBuffer buffer(data);
    ++m_reads;
    std::shared_ptr<Adapter> socket = m_socket;
    socket->stream().async_read_some(
        asio::buffer(buffer.target(), buffer.room()),
        io_handler([this, buffer, socket](const asio::error_code& ec, std::size_t bytes) {
            handle_read(ec, static_cast<unsigned>(bytes), buffer);
        }));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::handle_read(const asio::error_code& ec, unsigned bytes, ReadBuffer buffer)
{
    --m_reads;
    touch();
    if (ec && !is_soft_error(ec)) {
        if (this->m_handler) {
            log::root_logger()->log(log::LV_DEBUG,
                                    "AsyncBaseConnectionT(%p)::handle_read,address(%s),port(%d), error=%d,message=%s  "
                                    "invoke handler->on_read)",
                                    static_cast<void*>(this), remote_address(), remote_port(), ec.value(),
                                    ec.message().c_str());
            this->m_handler->on_read(ec.value(), bytes, this, buffer.buffer());
        }
        _stop();
        return;
    }
    log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p)::handle_read>>(%s:%d)->%d bytes",
                            static_cast<void*>(this), remote_address(), remote_port(), static_cast<int>(bytes));
    if (bytes == 0) {
        do_read(buffer.buffer());
        return;
    }
    buffer.commit(bytes);
    if (this->m_handler) {
        const int result = this->m_handler->on_read(ec.value(), bytes, this, buffer.buffer());
        if (result == 1) {
            continue_read(buffer.buffer());
        } else if (result == -1) {
            _stop();
        }
    }
    if (!is_closed()) {
        start_read();
    }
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

}  // namespace kqwf
