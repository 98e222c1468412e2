#pragma once

#include <string>

namespace asio {
namespace ssl {
class context;
}
} // namespace asio

namespace kqwf {

// How TLS clients check their peer. Checks are on by default: the chain is
// verified against the system's CA store plus an optional CA file, and the
// certificate must name the host that was connected to. Turning verification
// off is an explicit choice for private deployments.
struct TlsVerifySettings {
    bool verify_peer = true;
    std::string ca_file; // extra trusted CAs (PEM); empty: system store only
};

// Process-wide settings, read by every TLS client when it is created.
void set_tls_verify_settings(const TlsVerifySettings& settings);
TlsVerifySettings tls_verify_settings();

// Loads the trust anchors into a client context and sets its verify mode;
// false when the CA file could not be loaded.
bool apply_tls_verify_settings(asio::ssl::context& context, const TlsVerifySettings& settings);

} // namespace kqwf
