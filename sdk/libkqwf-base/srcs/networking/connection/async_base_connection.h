/*
 * Declares the common core of clients and server sessions. Public calls such as write(), close()
 * and stop() hand their work to the I/O context, where one write and one read at a time run on the
 * stream and their callbacks start the next. The write queue, the in-flight counters and the
 * socket holder are the state these steps share. A timer closes idle connections and gives derived
 * classes a regular tick.
 */
#pragma once

#include "base/buffer/shared_buffer.h"
#include "networking/connection/async_connection_options.h"
#include "networking/connection/read_buffer.h"
#include "networking/connection/share_this_functor.h"
#include "networking/connection/socket_stream_adapter.h"
#include "networking/connection/write_buffer.h"

#include <asio/io_context.hpp>
#include <asio/ssl/context.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

namespace kqwf {

// The stream, timer, write queue and read/write machinery shared by every
// asynchronous connection. All of it runs on the connection's I/O context.
template <class Base, class Stream, class Handler, int N>
class AsyncBaseConnectionT : public AsyncConnectionBasicOptions<Base, Handler, N> {
public:
    static constexpr uint32_t kReadCapacity = ReadBuffer::kReadRoom;
    // Upper limit for one async_write_some call; longer buffers go out in several steps.
    static constexpr uint32_t kMaxWrite = 8092;
    static constexpr size_t kMaxPending = 100;

    using Adapter = socket_stream_adapter_t<Stream>;
    using Task = ShareThisFunctor<void()>;
    using IoHandler = ShareThisFunctor<void(const asio::error_code&, std::size_t)>;
    using EcHandler = ShareThisFunctor<void(const asio::error_code&)>;

    AsyncBaseConnectionT(asio::io_context& io, asio::ssl::context* tls, ISharedBufferAllocator* allocator);
    ~AsyncBaseConnectionT() override;

    bool is_closed() const override { return !m_socket || !m_socket->is_open(); }
    void write(SharedPtr<ISharedBuffer> data) override;
    void write(const char* data, unsigned size) override;
    void continue_read(SharedPtr<ISharedBuffer> data) override;
    bool is_reading() const override { return m_reads != 0; }
    bool set_auto_read(bool on) override { return m_autoRead = on; }
    bool auto_read() const override { return m_autoRead; }
    void close() override;
    void stop() override;
    int remote_port() override;
    const char* remote_address() override;
    asio::ip::tcp::socket& lowest_layer() override { return m_socket->lowest_layer(); }
    Stream& stream() { return m_socket->stream(); }

    virtual void handle_write(const asio::error_code& ec, unsigned bytes, ConstWriteBuffer view);
    virtual void handle_read(const asio::error_code& ec, unsigned bytes, ReadBuffer buffer);
    virtual void on_tick(const int64_t& now);
    // Called after a buffer was put in the queue instead of being sent; client connectors use it
    // to start a connect.
    virtual void on_write_queued(bool connected) {}

protected:
    // The lambdas capture a raw this, so they are passed to asio inside one of these wrappers,
    // which also receive the connection. Wrap new callbacks the same way.
    Task task(std::function<void()> fn) { return Task(this, std::move(fn)); }
    IoHandler io_handler(std::function<void(const asio::error_code&, std::size_t)> fn)
    {
        return IoHandler(this, std::move(fn));
    }
    EcHandler ec_handler(std::function<void(const asio::error_code&)> fn)
    {
        return EcHandler(this, std::move(fn));
    }
    static bool is_soft_error(const asio::error_code& ec);
    void touch();

    void write_task(ConstWriteBuffer view);
    void do_write(ConstWriteBuffer view);
    void write_next();
    void start_read();
    void do_read(SharedPtr<ISharedBuffer> buffer);
    void start_timer();
    void handle_timer(const asio::error_code& ec);
    void cancel_timer();
    void _stop();

    // Client connectors replace this holder on a reconnect, so a running operation keeps its own
    // copy.
    std::shared_ptr<Adapter> m_socket;
    asio::io_context* m_io;
    asio::steady_timer m_timer;
    ISharedBufferAllocator* m_allocator;
    asio::ssl::context* m_tls;
    std::string m_host = "0.0.0.0";
    int32_t m_port = 0;
    // While this is not 0, write_task() queues instead of sending, which keeps two writes from
    // overlapping on the stream.
    std::atomic<uint32_t> m_writes{0};
    std::atomic<uint32_t> m_reads{0};
    // Turning this off stops new reads from start_read(); one already in flight still completes
    // and is delivered.
    std::atomic<bool> m_autoRead{true};
    std::deque<SharedPtr<ISharedBuffer>> m_pending;
};

} // namespace kqwf

#include "networking/connection/async_base_connection_impl.h"
