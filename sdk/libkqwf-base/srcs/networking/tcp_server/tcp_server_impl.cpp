/*
 * Supplies the session factory for the accept loop and the function that creates and starts a
 * server.
 */
#include "networking/tcp_server/tcp_server_impl.h"

#include "networking/async_tcp_session/async_tcp_session.h"

namespace kqwf {

namespace {

constexpr int kSessionIdleTimeout = 30;

} // namespace

// Takes a context meant for sessions, not the acceptor's, and passes the server itself as the
// connection counter, so the count must outlive the sessions.
SharedPtr<IBaseConnection> TCPServerImpl::create_session()
{
    return create_async_tcp_session(pool().get_one_context(false), handler(), kSessionIdleTimeout,
                                    allocator(), this);
}

SharedPtr<ITCPServer> create_tcp_server(const char* address, int port, int threads,
                                        std::shared_ptr<IConnectionHandler> handler,
                                        ISharedBufferAllocator* allocator, bool linger_on,
                                        uint16_t linger_seconds)
{
    auto* server =
        new TCPServerImpl(address, port, threads, std::move(handler), allocator, linger_on, linger_seconds);
    // The pointer owns the server before start() runs, so an exception from there doesn't leak it.
    SharedPtr<ITCPServer> result(server);
    server->start();
    return result;
}

} // namespace kqwf
