#pragma once

#include "networking/connection/connection_handler.h"

namespace ov {
namespace liteapp {

class Proxy;

// Hands the endpoint's connection events to the Proxy, which stops and joins
// its server before it goes.
class ProxyHandler : public kqwf::IConnectionHandler {
public:
    explicit ProxyHandler(Proxy* proxy);
    ~ProxyHandler() override;
    ProxyHandler(const ProxyHandler&) = delete;
    ProxyHandler& operator=(const ProxyHandler&) = delete;

    void on_connect(kqwf::IBaseConnection* connection) override;
    int on_read(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                kqwf::SharedPtr<kqwf::ISharedBuffer> data) override;
    void on_write(int error, unsigned bytes, kqwf::IBaseConnection* connection,
                  kqwf::SharedPtr<kqwf::ISharedBuffer> data) override;
    void on_timer(kqwf::IBaseConnection* connection, const int64_t& now) override;
    void on_close(kqwf::IBaseConnection* connection) override;
    void on_destroy(kqwf::IBaseConnection* connection) override;

private:
    Proxy* m_proxy;
};

} // namespace liteapp
} // namespace ov
