/*
 * Serves one accepted TCP connection on top of the shared connection base. The socket has to be
 * accepted into lowest_layer() before start(), which posts the first work to the I/O context:
 * report the connection, then read, then run the timer. The counter follows the object's lifetime
 * and not the socket's, so a closed session counts until it is released.
 */
#include "networking/async_tcp_session/async_tcp_session.h"

#include "networking/async_tcp_session/async_tcp_session_impl.h"

#include <asio/post.hpp>

namespace kqwf {

AsyncTCPSessionImpl::AsyncTCPSessionImpl(asio::io_context& io, ISharedBufferAllocator* allocator,
                                         IAsyncConnectionCounter* counter)
    : AsyncBaseConnectionT(io, nullptr, allocator), m_counter(counter)
{
    m_connected = true;
    if (m_counter) {
        m_counter->increase();
    }
}

AsyncTCPSessionImpl::~AsyncTCPSessionImpl()
{
    if (m_counter) {
        m_counter->decrease();
    }
}

void AsyncTCPSessionImpl::start()
{
    m_connected = true;
    // post never runs the task inside the call, so start() returns before on_connect() can run on
    // this thread.
    asio::post(*m_io, task([this] {
        touch();
        if (m_handler) {
            m_handler->on_connect(this);
        }
        start_read();
        start_timer();
    }));
}

SharedPtr<IBaseConnection> create_async_tcp_session(asio::io_context& io,
                                                    std::shared_ptr<IConnectionHandler> handler,
                                                    int idle_timeout, ISharedBufferAllocator* allocator,
                                                    IAsyncConnectionCounter* counter)
{
    auto* session = new AsyncTCPSessionImpl(io, allocator, counter);
    session->set_node_type(0);
    session->set_idle_timeout(idle_timeout);
    session->set_handler(std::move(handler));
    return SharedPtr<IBaseConnection>(session);
}

} // namespace kqwf
