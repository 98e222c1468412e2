#pragma once

#include "networking/connection/base_connection.h"
#include "networking/connection/connection_handler.h"
#include "networking/tcp_server/async_connection_counter.h"

#include <asio/io_context.hpp>

#include <memory>

namespace kqwf {

// The server side of one accepted connection; the server accepts into its
// lowest_layer() and then calls start(). counter (may be null) counts the
// session from creation to destruction.
SharedPtr<IBaseConnection> create_async_tcp_session(asio::io_context& io,
                                                    std::shared_ptr<IConnectionHandler> handler,
                                                    int idle_timeout, ISharedBufferAllocator* allocator,
                                                    IAsyncConnectionCounter* counter);

} // namespace kqwf
