/*
 * Opens a plain TCP connection for the shared client connector base. request_connect() moves the
 * work to the I/O context, async_connect() resolves the host and starts the connect, and
 * handle_connect() receives the outcome, whether it comes from resolving or from the socket.
 * m_connecting goes up once per request and down once in handle_connect(), so every path after a
 * request has to end there. The factory sets all options before it hands the connector out.
 */
#include "networking/async_tcp_connector/async_tcp_connector.h"

#include "networking/async_tcp_connector/async_tcp_connector_impl.h"

#include <asio/connect.hpp>
#include <asio/dispatch.hpp>

#include <string>

namespace kqwf {

AsyncTCPConnectorImpl::AsyncTCPConnectorImpl(asio::io_context& io, const char* host, int port,
                                             ISharedBufferAllocator* allocator)
    : AsyncClientConnectorT(io, nullptr, host, port, allocator)
{}

AsyncTCPConnectorImpl::~AsyncTCPConnectorImpl()
{
    KQWF_LOG(log::LV_DEBUG, "-%p", static_cast<void*>(this));
}

void AsyncTCPConnectorImpl::request_connect()
{
    // Counted before the task is handed over, so the attempt already shows in m_connecting while
    // the task waits in the queue. dispatch runs the task at once if the caller is on the I/O
    // thread.
    ++m_connecting;
    asio::dispatch(*m_io, task([this] { async_connect(); }));
}

void AsyncTCPConnectorImpl::log_timer_reconnect()
{
    log::root_logger()->log(log::LV_DEBUG,
                            "CAsyncClientTCPConnector::timer, reconnect to %s:%d, node_type=%d",
                            m_host.c_str(), static_cast<int>(m_port), node_type());
}

const char* AsyncTCPConnectorImpl::queued_reconnect_format() const
{
    return "CAsyncClientTCPConnector::Have data to write, reconnect to %s:%d, node_type=%d";
}

void AsyncTCPConnectorImpl::async_connect()
{
    // This resolve is synchronous, so the I/O thread waits for it; the resolver can therefore be a
    // local object.
    asio::ip::tcp::resolver resolver(*m_io);
    asio::error_code ec;
    const auto results =
        resolver.resolve(m_host, std::to_string(m_port), asio::ip::resolver_base::address_configured, ec);
    if (ec || results.empty()) {
        // An empty result without an error needs a code of its own, or handle_connect() would take
        // it for success.
        if (!ec) {
            ec = asio::error::host_not_found;
        }
        log::root_logger()->log(log::LV_ERROR, "CAsyncClientTCPConnector::resolve error (%s, %d), (%d:%s) ",
                                m_host.c_str(), static_cast<int>(m_port), ec.value(), ec.message().c_str());
        handle_connect(ec);
        return;
    }
    renew_socket_if_closed();
    lowest_layer().async_connect(results.begin()->endpoint(),
                                 ec_handler([this](const asio::error_code& e) { handle_connect(e); }));
}

void AsyncTCPConnectorImpl::handle_connect(const asio::error_code& ec)
{
    --m_connecting;
    if (!ec) {
        log::root_logger()->log(log::LV_INFO, "CAsyncClientTCPConnector:: connect to >> %s:%d ok",
                                m_host.c_str(), static_cast<int>(m_port));
        touch();
        // Set before queued data is sent and reading begins; the handler hears of the connection
        // last.
        m_connected = true;
        write_next();
        start_read();
        if (m_handler) {
            m_handler->on_connect(this);
        }
        return;
    }
    log::root_logger()->log(log::LV_WARN, "CAsyncClientTCPConnector:: connect to >> %s:%d failed.%d, %s",
                            m_host.c_str(), static_cast<int>(m_port), ec.value(), ec.message().c_str());
    connect_failed(ec);
}

SharedPtr<ITCPConnector> create_async_tcp_connector(asio::io_context& io,
                                                    std::shared_ptr<IConnectionHandler> handler,
                                                    int node_type, const char* host, int port,
                                                    bool persistent, bool keep_timer, int idle_timeout,
                                                    ISharedBufferAllocator* allocator)
{
    auto* connector = new AsyncTCPConnectorImpl(io, host, port, allocator);
    connector->set_node_type(node_type);
    connector->set_persistent(persistent);
    connector->set_idle_timeout(idle_timeout);
    connector->set_keep_timer(keep_timer);
    connector->set_handler(std::move(handler));
    return SharedPtr<ITCPConnector>(connector);
}

} // namespace kqwf
