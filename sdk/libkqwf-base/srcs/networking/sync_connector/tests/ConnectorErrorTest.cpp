/*
 * Checks how an Asio error and the connected flag together become an SDK network code. A table of
 * cases feeds one parameterized test, and each row names its error, the flag and the code
 * expected. The rows group into time-out 4, interruption 5, connect failure 3 and handshake
 * failure 1, with the remaining errors depending on the flag.
 */
#include "networking/sync_connector/connector_error.h"

#include <asio/error.hpp>
#include <asio/ssl/error.hpp>

#include <gtest/gtest.h>

#include <string>

namespace connector_error_test {
namespace {

using kqwf::map_connector_error;

namespace {

struct ErrorCase {
    const char* name;
    asio::error_code error;
    bool connected;
    int expected;
};

class ConnectorErrorMapping : public ::testing::TestWithParam<ErrorCase> {};

} // namespace

TEST_P(ConnectorErrorMapping, mapsToSdkNetworkCode)
{
    EXPECT_EQ(map_connector_error(GetParam().error, GetParam().connected), GetParam().expected);
}

// The last four rows show where the flag decides. no_buffer_space gives 1 while disconnected but
// its own value while connected, and an empty error gives 1 or 0 in the same way. That own value
// differs between platforms, so the row computes it instead of writing a number. Time-outs give 4
// with either flag.
INSTANTIATE_TEST_SUITE_P(
    ConnectorErrorTest, ConnectorErrorMapping,
    ::testing::Values(ErrorCase{"timeoutWhileConnected", asio::error::timed_out, true, 4},
                      ErrorCase{"timeoutWhileDisconnected", asio::error::timed_out, false, 4},
                      ErrorCase{"resetIsInterruption", asio::error::connection_reset, true, 5},
                      ErrorCase{"peerClosedIsInterruption", asio::error::eof, false, 5},
                      ErrorCase{"brokenPipeIsInterruption", asio::error::broken_pipe, true, 5},
                      ErrorCase{"refusedIsConnectFailure", asio::error::connection_refused, false, 3},
                      ErrorCase{"unreachableIsConnectFailure", asio::error::host_unreachable, false, 3},
                      ErrorCase{"alreadyConnectedIsConnectFailure", asio::error::already_connected, false, 3},
                      ErrorCase{"tlsErrorIsHandshakeFailure",
                                asio::error_code(asio::ssl::error::unspecified_system_error,
                                                 asio::ssl::error::get_stream_category()),
                                true, 1},
                      ErrorCase{"otherErrorWhileDisconnectedIsHandshakeFailure", asio::error::no_buffer_space,
                                false, 1},
                      ErrorCase{"noErrorWhileDisconnected", asio::error_code(), false, 1},
                      ErrorCase{"noErrorWhileConnectedKeepsValue", asio::error_code(), true, 0},
                      ErrorCase{"unknownErrorWhileConnectedKeepsValue", asio::error::no_buffer_space, true,
                                asio::error_code(asio::error::no_buffer_space).value()}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace connector_error_test
