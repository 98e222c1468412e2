/*
 * Moves data between the stream and the handler. A write goes out directly when the connection is
 * up and idle, and otherwise waits in the queue; each finished write on a persistent connection
 * pulls the next buffer and makes sure a read is running. Reads keep themselves going: after the
 * handler has seen the data, its return value decides between extending the same buffer, closing,
 * and starting afresh.
 */
#pragma once

// The write queue and the read and write machinery of AsyncBaseConnectionT;
// included by its header only.

#include "base/log/logger.h"

#include <algorithm>

namespace kqwf {

#define KQWF_ABC_TEMPLATE template <class Base, class Stream, class Handler, int N>
#define KQWF_ABC AsyncBaseConnectionT<Base, Stream, Handler, N>

KQWF_ABC_TEMPLATE
void KQWF_ABC::write_task(ConstWriteBuffer view)
{
    if (this->m_connected && m_writes == 0) {
        do_write(view);
        return;
    }
    // With 100 buffers waiting, the next write drops the oldest one, so the queue never grows past
    // 100.
    if (m_pending.size() >= kMaxPending) {
        m_pending.pop_front();
        log::root_logger()->log(
            log::LV_ERROR, "%s",
            "AsyncBaseConnectionT::Pending write data queue is too large, abandoned queue's front data.");
    }
    // The buffer is queued before the hook runs, so a connect started there already finds it
    // waiting.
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
    // A 20000-byte buffer takes at least three steps, for example 8092, 8092 and 3816 bytes. The
    // handler's on_write then comes once, after the last step, with bytes being 3816.
    const uint32_t n = std::min(view.remaining(), kMaxWrite);
    ++m_writes;
    // The callback holds this copy, so the stream outlives the operation even if a reconnect
    // replaces m_socket meanwhile.
    std::shared_ptr<Adapter> socket = m_socket;
    socket->stream().async_write_some(
        asio::buffer(view.next(), n),
        io_handler([this, view, socket](const asio::error_code& ec, std::size_t bytes) {
            handle_write(ec, static_cast<unsigned>(bytes), view);
        }));
}

KQWF_ABC_TEMPLATE
void KQWF_ABC::handle_write(const asio::error_code& ec, unsigned bytes, ConstWriteBuffer view)
{
    --m_writes;
    touch();
    // would_block and try_again are not failures: with 0 bytes consumed the buffer is still
    // incomplete and is simply written again below.
    if (ec && !is_soft_error(ec)) {
        log::root_logger()->log(log::LV_DEBUG,
                                "AsyncBaseConnectionT(%p)::handle_write>>(%s:%d)-> has error = %d",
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
                            static_cast<void*>(this), remote_address(), remote_port(),
                            static_cast<int>(bytes));
    if (this->m_handler) {
        this->m_handler->on_write(ec.value(), bytes, this, view.buffer());
    }
    // Other connections neither drain the queue nor begin a read from here.
    if (this->persistent()) {
        write_next();
        if (!is_closed()) {
            start_read();
        }
    }
}

// Does not look at m_writes, so call it only when no write is in flight.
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

// The m_reads test keeps it to one read at a time, which makes extra calls harmless.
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
    // asio completes a read into an empty range at once with 0 bytes, and handle_read() would then
    // repeat it without end.
    if (data->capacity() == data->size()) {
        ReadBuffer::make_room(*data, kReadCapacity);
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
            log::root_logger()->log(
                log::LV_DEBUG,
                "AsyncBaseConnectionT(%p)::handle_read,address(%s),port(%d), error=%d,message=%s  "
                "invoke handler->on_read)",
                static_cast<void*>(this), remote_address(), remote_port(), ec.value(), ec.message().c_str());
            this->m_handler->on_read(ec.value(), bytes, this, buffer.buffer());
        }
        _stop();
        return;
    }
    log::root_logger()->log(log::LV_DEBUG, "AsyncBaseConnectionT(%p)::handle_read>>(%s:%d)->%d bytes",
                            static_cast<void*>(this), remote_address(), remote_port(),
                            static_cast<int>(bytes));
    // Nothing arrived and nothing failed, so the same buffer is used again and the handler is not
    // called.
    if (bytes == 0) {
        do_read(buffer.buffer());
        return;
    }
    buffer.commit(bytes);
    if (this->m_handler) {
        // A result of 1 means the message is incomplete and more bytes are to follow in this
        // buffer; -1 closes the connection; other values let start_read() continue with a new
        // buffer.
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

#undef KQWF_ABC
#undef KQWF_ABC_TEMPLATE

} // namespace kqwf
