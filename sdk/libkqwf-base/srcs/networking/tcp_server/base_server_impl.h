#pragma once

#include "networking/connection/base_connection.h"
#include "networking/context_pool/context_pool.h"
#include "networking/tcp_server/tcp_server.h"

#include <asio/ip/tcp.hpp>
#include <asio/socket_base.hpp>

#include <string>

namespace kqwf {

// Listening and the accept loop; the session factory is left to a subclass.
class BaseServerImpl
    : public detail::ConnectionCounterImplT<SharedObjectT<ITCPServer, std_deleter<ITCPServer>>> {
public:
    BaseServerImpl(const char* address, int port, int threads, std::shared_ptr<IConnectionHandler> handler,
                   ISharedBufferAllocator* allocator, bool linger_on, uint16_t linger_seconds);
    ~BaseServerImpl() override;

    // Binds, listens, starts the pool and the first accept; a thread count
    // below 1 is refused and nothing starts.
    bool start();
    uint16_t local_port() override;
    void stop() override;
    void join() override;
    virtual SharedPtr<IBaseConnection> create_session() = 0;

protected:
    ContextPool& pool() { return m_pool; }
    const std::shared_ptr<IConnectionHandler>& handler() const { return m_handler; }
    ISharedBufferAllocator* allocator() const { return m_allocator; }

private:
    bool open_and_bind();
    void start_accept();
    void handle_accept(const asio::error_code& ec, SharedPtr<IBaseConnection> session);
    bool prepare_socket(asio::ip::tcp::socket& socket);
    void close_acceptor();

    std::string m_address;
    int32_t m_port;
    int m_threads;
    ContextPool m_pool;
    asio::ip::tcp::acceptor m_acceptor;
    std::shared_ptr<IConnectionHandler> m_handler;
    ISharedBufferAllocator* m_allocator;
    asio::socket_base::linger m_linger;
    bool m_running = false;
};

} // namespace kqwf
