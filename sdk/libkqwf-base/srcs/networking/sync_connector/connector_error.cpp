/*
 * Reduces the many errors of asio and TLS to a few SDK codes. The tests run in a fixed order and
 * the first match wins: timeout, TLS, interruption, and only then whether the connection was up.
 */
#include "networking/sync_connector/connector_error.h"

#include "base/log/logger.h"

#include <asio/error.hpp>
#include <asio/ssl/error.hpp>

#include <algorithm>
#include <initializer_list>

namespace kqwf {
namespace {

bool one_of(const asio::error_code& error, std::initializer_list<asio::error_code> list)
{
    return std::find(list.begin(), list.end(), error) != list.end();
}

bool interrupted(const asio::error_code& e)
{
    // Error codes compare by category as well as value, so equal numbers from different categories
    // do not match.
    return e == asio::error::eof ||
           one_of(e, {asio::error::connection_aborted, asio::error::connection_reset,
                      asio::error::not_connected, asio::error::broken_pipe, asio::error::interrupted,
                      asio::error::bad_descriptor, asio::error::shut_down});
}

bool connect_failed(const asio::error_code& e)
{
    return one_of(e, {asio::error::access_denied, asio::error::fault, asio::error::already_connected,
                      asio::error::connection_refused, asio::error::host_unreachable,
                      asio::error::network_unreachable});
}

bool tls_failed(const asio::error_code& e)
{
    // Covers errors raised by the OpenSSL library and those asio's TLS stream reports itself.
    return e.category() == asio::error::get_ssl_category() ||
           e.category() == asio::ssl::error::get_stream_category();
}

} // namespace

int map_connector_error(const asio::error_code& error, bool connected)
{
    if (error == asio::error::timed_out) {
        return kConnectorTimedOut;
    }
    if (tls_failed(error)) {
        return kConnectorHandshakeFailed;
    }
    // Tested before the connected flag, so a reset while still connecting also gives 5, not 3.
    if (interrupted(error)) {
        return kConnectorInterrupted;
    }
    if (!connected) {
        // Before the connection is up, a refused connection gives 3, while an error in none of the
        // lists counts as a failed handshake, 1.
        return connect_failed(error) ? kConnectorConnectFailed : kConnectorHandshakeFailed;
    }
    log::root_logger()->log(log::LV_ERROR,
                            "DEV-ERROR  >>>>>>> ASIO::error should be convert to local defined "
                            "error, asio.ec=%d, message=%s",
                            error.value(), error.message().c_str());
    return error.value();
}

} // namespace kqwf
