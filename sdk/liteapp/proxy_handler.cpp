/*
 * Passes connection callbacks straight through to the Proxy, handing back its on_read result
 * unchanged. The only state is a borrowed pointer, neither checked nor freed here, so it must stay
 * valid for as long as callbacks can arrive. The timer's time and the written buffer are dropped
 * on the way.
 */
#include "sdk/liteapp/proxy_handler.h"

#include "sdk/liteapp/proxy.h"

namespace ov {
namespace liteapp {

ProxyHandler::ProxyHandler(Proxy* proxy) : m_proxy(proxy) {}

ProxyHandler::~ProxyHandler() = default;

void ProxyHandler::on_connect(kqwf::IBaseConnection* connection)
{
    m_proxy->on_connected(connection);
}

int ProxyHandler::on_read(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                          kqwf::SharedPtr<kqwf::ISharedBuffer> data)
{
    // The by-value data keeps its reference during the call; the raw pointer passed on carries no
    // ownership.
    return m_proxy->on_read(error, bytes, connection, data.get());
}

void ProxyHandler::on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                            kqwf::SharedPtr<kqwf::ISharedBuffer>)
{
    m_proxy->on_write(error, bytes, connection);
}

void ProxyHandler::on_timer(kqwf::IBaseConnection* connection, const int64_t&)
{
    m_proxy->on_timer(connection);
}

void ProxyHandler::on_close(kqwf::IBaseConnection* connection)
{
    m_proxy->on_close(connection);
}

void ProxyHandler::on_destroy(kqwf::IBaseConnection* connection)
{
    m_proxy->on_destroy(connection);
}

} // namespace liteapp
} // namespace ov
