/*
 * Builds the plain TCP connector on an I/O context that it keeps alive itself.
 */
#include "networking/sync_connector/sync_tcp_connector_impl.h"

namespace kqwf {

// The base is built first and takes the raw pointer before the move empties io.
SyncTcpConnectorImplBase::SyncTcpConnectorImplBase(std::shared_ptr<asio::io_context> io)
    : SyncBaseConnectorT(io.get()), m_ioOwner(std::move(io))
{}

SyncTcpConnectorImplBase::~SyncTcpConnectorImplBase()
{
    // The stream goes before the context it was made on.
    m_stream.reset();
}

bool SyncTcpConnectorImplBase::is_server_side()
{
    return false;
}

SyncTcpConnectorImpl::SyncTcpConnectorImpl() : SyncTcpConnectorImplBase(std::make_shared<asio::io_context>(1))
{}

SharedPtr<SyncTcpConnector> create_sync_tcp_connector()
{
    return SharedPtr<SyncTcpConnector>(new SyncTcpConnectorImpl());
}

} // namespace kqwf
