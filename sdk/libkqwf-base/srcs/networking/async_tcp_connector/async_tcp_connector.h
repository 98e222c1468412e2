#pragma once

#include "networking/connection/client_connector.h"
#include "networking/connection/connection_handler.h"

#include <asio/io_context.hpp>

#include <memory>

namespace kqwf {

// A plain TCP client connection on io; it does nothing until start().
SharedPtr<ITCPConnector> create_async_tcp_connector(asio::io_context& io,
                                                    std::shared_ptr<IConnectionHandler> handler,
                                                    int node_type, const char* host, int port,
                                                    bool persistent, bool keep_timer, int idle_timeout,
                                                    ISharedBufferAllocator* allocator);

} // namespace kqwf
