#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"
#include "networking/server_options/server_options.h"

namespace kqwf {

// A blocking client connection; every operation waits at most its time-out
// (milliseconds) on the calling thread.
class SyncTcpConnector : public ISharedObject {
public:
    // Resolves, connects, and negotiates with the proxy when one is enabled.
    virtual bool connect(const ServerOptions& options, int timeout_ms) = 0;
    virtual bool is_server_side() = 0;
    // All bytes, or fewer at a time-out or an error.
    virtual unsigned write(const void* data, unsigned size, int timeout_ms) = 0;
    // One receive; 0 on time-out, error or close.
    virtual int read_some(void* buffer, unsigned size, int timeout_ms) = 0;
    // Exactly size bytes, or fewer at a time-out or an error.
    virtual unsigned read(void* buffer, unsigned size, int timeout_ms) = 0;
    virtual bool would_block() = 0;
    virtual void close() = 0;
    virtual int is_connected() = 0;
    // The last error as an SDK network code (1 to 5).
    virtual int error() = 0;
    // The last error's own value.
    virtual int error_value() = 0;
    // From any thread: the operation in progress, or else the next one, fails
    // as if the connection had closed. close() belongs to the connector's
    // own thread.
    virtual void interrupt() = 0;
};

SharedPtr<SyncTcpConnector> create_sync_tcp_connector();

} // namespace kqwf
