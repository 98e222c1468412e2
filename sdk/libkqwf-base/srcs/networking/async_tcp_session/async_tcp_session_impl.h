/*
 * Declares the server-side session type, which adds only a start() of its own and lifetime
 * counting to the shared connection base.
 */
#pragma once

#include "networking/connection/async_base_connection.h"
#include "networking/connection/connection_handler.h"
#include "networking/tcp_server/async_connection_counter.h"

namespace kqwf {

class AsyncTCPSessionImpl
    : public AsyncBaseConnectionT<SharedObjectT<IBaseConnection, std_deleter<IBaseConnection>>,
                                  asio::ip::tcp::socket, IConnectionHandler, kTcpSession> {
public:
    AsyncTCPSessionImpl(asio::io_context& io, ISharedBufferAllocator* allocator,
                        IAsyncConnectionCounter* counter);
    ~AsyncTCPSessionImpl() override;

    void start() override;

private:
    // Not owned: the destructor still calls it, so it must outlive the session. Null means no
    // counting.
    IAsyncConnectionCounter* m_counter;
};

} // namespace kqwf
