#pragma once

#include "base/buffer/shared_buffer.h"

#include <asio/ip/tcp.hpp>

#include <cstdint>

namespace kqwf {

// Connection types answered by connection_type().
enum : int {
    kTcpConnector = 0,
    kTcpSession = 1,
    kTlsConnector = 2,
};

// An asynchronous connection as its users see it. Writes, start() and stop()
// are queued on the connection's I/O context; the option accessors act at once.
class IBaseConnection : public ISharedObject {
public:
    virtual bool is_connected() const = 0;
    virtual bool is_closed() const = 0;
    virtual int connection_type() const = 0;
    virtual bool is_server_side() const = 0;
    virtual bool is_client_side() const = 0;
    virtual int node_type() const = 0;
    virtual void set_node_type(int type) = 0;
    virtual void set_user_data(uint32_t value) = 0;
    virtual uint32_t user_data() const = 0;
    // Seconds since the epoch of the last start, connect, read or write.
    virtual int64_t last_active_time() const = 0;
    // Stores at least 4 and returns what was stored.
    virtual int set_idle_timeout(int seconds) = 0;
    virtual int idle_timeout() const = 0;
    virtual void write(SharedPtr<ISharedBuffer> data) = 0;
    // Copies the bytes; nothing for null data or size 0.
    virtual void write(const char* data, unsigned size) = 0;
    // Reads more bytes, appended to the buffer.
    virtual void continue_read(SharedPtr<ISharedBuffer> data) = 0;
    virtual bool is_reading() const = 0;
    virtual bool set_auto_read(bool on) = 0;
    virtual bool auto_read() const = 0;
    // Runs at once on the I/O thread, else is queued there.
    virtual void close() = 0;
    // Always queued on the I/O thread.
    virtual void stop() = 0;
    virtual int remote_port() = 0;
    virtual const char* remote_address() = 0;
    virtual bool keep_timer() const = 0;
    virtual bool set_persistent(bool on) = 0;
    virtual bool persistent() const = 0;
    virtual asio::ip::tcp::socket& lowest_layer() = 0;
    virtual void start() = 0;
};

} // namespace kqwf
