#pragma once

#include <asio/error_code.hpp>

namespace kqwf {

// SDK network codes of the blocking connectors.
enum connector_error_code : int {
    kConnectorHandshakeFailed = 1,
    kConnectorConnectFailed = 3,
    kConnectorTimedOut = 4,
    kConnectorInterrupted = 5,
};

// Maps a connector's last error to an SDK code; connected is whether the
// connection was up. Unknown errors of a live connection keep their value
// and are logged as a developer error.
int map_connector_error(const asio::error_code& error, bool connected);

} // namespace kqwf
