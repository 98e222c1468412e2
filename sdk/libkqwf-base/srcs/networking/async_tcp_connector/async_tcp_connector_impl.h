#pragma once

#include "networking/connection/async_client_connector.h"
#include "networking/connection/client_connector.h"

namespace kqwf {

// Resolves, connects to the first address, and counts as connected as soon as
// the TCP connect completes.
class AsyncTCPConnectorImpl
    : public AsyncClientConnectorT<ITCPConnector, asio::ip::tcp::socket, kTcpConnector> {
public:
    AsyncTCPConnectorImpl(asio::io_context& io, const char* host, int port,
                          ISharedBufferAllocator* allocator);
    ~AsyncTCPConnectorImpl() override;

protected:
    void request_connect() override;
    void log_timer_reconnect() override;
    const char* queued_reconnect_format() const override;

private:
    void async_connect();
    void handle_connect(const asio::error_code& ec);
};

} // namespace kqwf
