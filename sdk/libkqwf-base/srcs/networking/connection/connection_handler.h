#pragma once

#include "base/buffer/shared_buffer.h"

#include <cstdint>

namespace kqwf {

class IBaseConnection;

// What an asynchronous connection reports to its user. Every call runs on the
// connection's I/O thread; a failed connect arrives as an on_read of 0 bytes
// with the error value.
class IConnectionHandler {
public:
    virtual ~IConnectionHandler() = default;
    virtual void on_connect(IBaseConnection* connection) {}
    virtual void on_reserved(int32_t, int32_t) {}
    virtual int on_data(int error, unsigned bytes, IBaseConnection* connection, SharedPtr<ISharedBuffer> data)
    {
        return 0;
    }
    // 1: read more into the same buffer; -1: close the connection.
    virtual int on_read(int error, unsigned bytes, IBaseConnection* connection, SharedPtr<ISharedBuffer> data)
    {
        return on_data(error, bytes, connection, data);
    }
    virtual void on_write(int error, unsigned bytes, IBaseConnection* connection,
                          SharedPtr<ISharedBuffer> data)
    {}
    virtual void on_timer(IBaseConnection* connection, const int64_t& now) {}
    virtual void on_close(IBaseConnection* connection) {}
    virtual void on_destroy(IBaseConnection* connection) {}
};

} // namespace kqwf
