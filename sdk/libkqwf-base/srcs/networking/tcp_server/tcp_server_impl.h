#pragma once

#include "networking/tcp_server/base_server_impl.h"

namespace kqwf {

// Makes a counted TCP session for each accepted connection.
class TCPServerImpl : public BaseServerImpl {
public:
    using BaseServerImpl::BaseServerImpl;

    SharedPtr<IBaseConnection> create_session() override;
};

} // namespace kqwf
