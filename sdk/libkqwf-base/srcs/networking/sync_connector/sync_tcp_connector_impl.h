#pragma once

#include "networking/sync_connector/sync_base_connector.h"

#include <memory>

namespace kqwf {

// The plain TCP connector over its own private I/O context.
class SyncTcpConnectorImplBase : public SyncBaseConnectorT<CountedSyncTcpConnector, asio::ip::tcp::socket> {
public:
    explicit SyncTcpConnectorImplBase(std::shared_ptr<asio::io_context> io);
    ~SyncTcpConnectorImplBase() override;
    bool is_server_side() override;

private:
    std::shared_ptr<asio::io_context> m_ioOwner;
};

class SyncTcpConnectorImpl : public SyncTcpConnectorImplBase {
public:
    SyncTcpConnectorImpl();
};

} // namespace kqwf
