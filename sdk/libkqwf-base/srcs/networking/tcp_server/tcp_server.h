#pragma once

#include "base/buffer/shared_buffer.h"
#include "networking/connection/connection_handler.h"
#include "networking/tcp_server/async_connection_counter.h"

#include <cstdint>
#include <memory>

namespace kqwf {

// A listening TCP server with a pool of its own: the acceptor on context 0,
// the sessions on the others. Its owner calls stop(), join(), then releases it.
class ITCPServer : public ISharedObject, public IAsyncConnectionCounter {
public:
    // The bound port; throws asio::system_error when nothing is bound.
    virtual uint16_t local_port() = 0;
    virtual void stop() = 0;
    virtual void join() = 0;
};

// Starts listening at once with a pool of `threads` contexts (at least 1); the
// server is returned even when that failed (the log tells, and local_port()
// then throws).
SharedPtr<ITCPServer> create_tcp_server(const char* address, int port, int threads,
                                        std::shared_ptr<IConnectionHandler> handler,
                                        ISharedBufferAllocator* allocator, bool linger_on,
                                        uint16_t linger_seconds);

} // namespace kqwf
