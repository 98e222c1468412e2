/*
 * Keeps one process-wide copy of the peer verification settings behind a mutex and carries
 * settings into an asio client context. Storing and reading copy the whole value under the lock.
 * Applying takes no lock and works on the settings passed in, so a caller reads them first.
 */
#include "networking/tls_settings/tls_settings.h"

#include "base/log/logger.h"

#include <asio/ssl/context.hpp>

#include <mutex>

namespace kqwf {
namespace {

std::mutex g_mutex;

TlsVerifySettings& stored()
{
    // Built on first use, so code running during static initialisation still finds a constructed
    // object. Callers hold g_mutex.
    static TlsVerifySettings settings;
    return settings;
}

} // namespace

void set_tls_verify_settings(const TlsVerifySettings& settings)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    stored() = settings;
}

TlsVerifySettings tls_verify_settings()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return stored();
}

bool apply_tls_verify_settings(asio::ssl::context& context, const TlsVerifySettings& settings)
{
    asio::error_code ec;
    if (!settings.verify_peer) {
        context.set_verify_mode(asio::ssl::verify_none, ec);
        return true;
    }
    context.set_verify_mode(asio::ssl::verify_peer, ec);
    context.set_default_verify_paths(ec);
    if (settings.ca_file.empty()) {
        return true;
    }
    // Adds to the default paths set above rather than replacing them.
    context.load_verify_file(settings.ca_file, ec);
    if (ec) {
        log::root_logger()->log(log::LV_ERROR, "TLS CA file not loaded: %s, %s", settings.ca_file.c_str(),
                                ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace kqwf
