/*
 * Listens on one address and feeds accepted connections to sessions made by a subclass. start()
 * binds, listens, runs the pool and posts the first accept; from then on start_accept() and
 * handle_accept() call each other on the acceptor's context until the acceptor is closed. stop()
 * closes it there and drops the handler, and join() then waits for the pool. Since a session is
 * made before its peer arrives, a running server counts one more session than it has connections.
 */
#include "networking/tcp_server/base_server_impl.h"

#include "base/log/logger.h"

#include <asio/post.hpp>
#include <asio/system_error.hpp>

#include <future>
#include <string>

namespace kqwf {

// The acceptor is built on a context of m_pool, so m_pool has to stay declared before m_acceptor.
// A null address becomes an empty string.
BaseServerImpl::BaseServerImpl(const char* address, int port, int threads,
                               std::shared_ptr<IConnectionHandler> handler, ISharedBufferAllocator* allocator,
                               bool linger_on, uint16_t linger_seconds)
    : m_address(address ? address : ""), m_port(port), m_threads(threads),
      // The acceptor needs a context even when the count is refused; that pool never runs.
      m_pool(static_cast<unsigned>(threads < 1 ? 1 : threads)), m_acceptor(m_pool.get_one_context(true)),
      m_handler(std::move(handler)), m_allocator(allocator), m_linger(linger_on, linger_seconds)
{}

// The members, m_pool among them, are destroyed after this body, and the base class with the
// connection count after them. Sessions that end with the pool can therefore still lower the
// count.
BaseServerImpl::~BaseServerImpl()
{
    m_handler.reset();
}

bool BaseServerImpl::start()
{
    if (m_threads < 1) {
        log::root_logger()->log(log::LV_ERROR, "Start server, >>(%s:%d)  failed, thread count %d is below 1",
                                m_address.c_str(), static_cast<int>(m_port), m_threads);
        return false;
    }
    if (!open_and_bind()) {
        return false;
    }
    asio::error_code ec;
    m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        log::root_logger()->log(log::LV_INFO, "Start server, >>(%s:%d)  failed, code=%d, message=%s",
                                m_address.c_str(), static_cast<int>(m_port), ec.value(),
                                ec.message().c_str());
        return false;
    }
    log::root_logger()->log(log::LV_INFO, "Start server, >>(%s:%d)  succeed", m_address.c_str(),
                            static_cast<int>(m_port));
    // The pool runs before the post, and m_running is set only when there are threads to carry out
    // the work stop() posts. The accept loop starts on the acceptor's context, where its later
    // steps also run.
    m_pool.run();
    m_running = true;
    asio::post(m_acceptor.get_executor(), [this] { start_accept(); });
    return true;
}

// On failure the acceptor is left unopened or open but unbound, and local_port() throws in both
// cases.
bool BaseServerImpl::open_and_bind()
{
    asio::ip::tcp::resolver resolver(m_pool.get_one_context(true));
    asio::error_code ec;
    const auto results =
        resolver.resolve(m_address, std::to_string(m_port), asio::ip::resolver_base::address_configured, ec);
    if (ec || results.empty()) {
        log::root_logger()->log(log::LV_ERROR, "Resolve address/port failed. address=%s, port=%d",
                                m_address.c_str(), static_cast<int>(m_port));
        return false;
    }
    // Only the first resolved endpoint is tried, even if the address gave several.
    const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
    m_acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        log::root_logger()->log(log::LV_ERROR, "Acceptor open failed. address=%s, port=%d", m_address.c_str(),
                                static_cast<int>(m_port));
        return false;
    }
    // A refused reuse_address isn't fatal, because the bind below decides whether the port can be
    // had.
    asio::error_code ignored;
    m_acceptor.set_option(asio::socket_base::reuse_address(true), ignored);
    m_acceptor.bind(endpoint, ec);
    if (ec) {
        log::root_logger()->log(log::LV_ERROR, "Bind error >>(%s:%d) message=%s", m_address.c_str(),
                                static_cast<int>(m_port), ec.message().c_str());
        m_handler.reset();
        return false;
    }
    return true;
}

uint16_t BaseServerImpl::local_port()
{
    // On an acceptor that was never opened, this call itself throws.
    const uint16_t port = m_acceptor.local_endpoint().port();
    if (port == 0) {
        // An open but unbound socket answers port 0 here; that is no port.
        throw asio::system_error(asio::error::invalid_argument, "local_port");
    }
    return port;
}

void BaseServerImpl::start_accept()
{
    // Ends the loop if the acceptor was closed before this step got its turn.
    if (!m_acceptor.is_open()) {
        return;
    }
    // The accept writes into this session's socket, so the session must exist first. The handler's
    // copy of the pointer keeps it alive until the accept completes.
    SharedPtr<IBaseConnection> session = create_session();
    m_acceptor.async_accept(session->lowest_layer(),
                            [this, session](const asio::error_code& ec) { handle_accept(ec, session); });
}

void BaseServerImpl::handle_accept(const asio::error_code& ec, SharedPtr<IBaseConnection> session)
{
    // Closing the acceptor aborts the pending accept. Returning without another start_accept()
    // ends the loop and lets go of the waiting session.
    if (ec == asio::error::operation_aborted) {
        log::root_logger()->log(log::LV_INFO, "%s", "Acceptor closed!");
        return;
    }
    if (ec) {
        // A peer that went away before its accept: drop its session and go on.
        log::root_logger()->log(log::LV_ERROR, "Handle accept failed. code=%d, message=%s", ec.value(),
                                ec.message().c_str());
    } else if (prepare_socket(session->lowest_layer())) {
        session->start();
    }
    session = SharedPtr<IBaseConnection>();
    start_accept();
}

// Each option is tried only if the one before it succeeded. On failure the socket is closed and
// the session isn't started, but the caller goes on accepting.
bool BaseServerImpl::prepare_socket(asio::ip::tcp::socket& socket)
{
    asio::error_code ec;
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    if (!ec) {
        socket.set_option(m_linger, ec);
    }
    if (!ec) {
        socket.non_blocking(true, ec);
    }
    if (ec) {
        socket.close(ec);
        return false;
    }
    return true;
}

void BaseServerImpl::close_acceptor()
{
    // The check lets stop() be called again, or on a server that never opened its acceptor.
    if (m_acceptor.is_open()) {
        m_acceptor.close();
    }
}

void BaseServerImpl::stop()
{
    // Two cases must not wait for posted work: a server that isn't running has no thread to do it,
    // and a call from the acceptor's own thread would wait for itself. With a single context the
    // sessions share that thread, so a stop() from a session callback is such a call.
    if (m_running && !m_pool.get_one_context(true).get_executor().running_in_this_thread()) {
        // Close on the acceptor's thread, and let the aborted accept run there
        // before the pool stops, so its session is dropped while the pool lives.
        std::promise<void> closed;
        std::promise<void> drained;
        asio::post(m_acceptor.get_executor(), [&] {
            try {
                close_acceptor();
                closed.set_value();
            } catch (...) {
                closed.set_exception(std::current_exception());
            }
        });
        // Waits for the close and rethrows its exception here, in the thread that called stop().
        closed.get_future().get();
        // Posted after the close has queued the aborted accept, so this runs behind it and shows
        // that it is done.
        asio::post(m_acceptor.get_executor(), [&] { drained.set_value(); });
        drained.get_future().wait();
    } else {
        close_acceptor();
    }
    m_running = false;
    m_handler.reset();
    m_pool.stop();
}

void BaseServerImpl::join()
{
    m_pool.join();
}

} // namespace kqwf
