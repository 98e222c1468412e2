#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ov {
namespace liteapp {

// Caps of the local HTTP endpoint.
struct EndpointLimits {
    std::size_t max_request_body = std::size_t(4) << 20;
    // Connections open at once; past it the oldest one still waiting for its
    // request makes room, or the new one is closed.
    std::size_t max_connections = 64;
    // Time from acceptance to the end of the request's headers.
    int header_seconds = 10;
    // Request bytes held for all connections together; past it the
    // connection holding the most is closed.
    std::size_t max_buffered = std::size_t(16) << 20;
};

// Caps and rules of app packages.
struct PackageLimits {
    int64_t max_download = int64_t(64) << 20;
    int64_t max_entry = int64_t(64) << 20;     // one unpacked file
    int64_t max_unpacked = int64_t(256) << 20; // all unpacked files together
    uint64_t max_entries = 65535;
    std::size_t max_package_json = std::size_t(1) << 20;
    // Packages over plain http; off: https only.
    bool allow_http = false;
};

// Module-wide values that are not the server's: the built-in apps, which
// alone may run their own statements and are never listed to the server, and
// the caps of the endpoint and the packages.
class LiteAppSettings {
public:
    static LiteAppSettings& instance();

    std::vector<std::string> builtin_app_ids() const;
    void set_builtin_app_ids(std::vector<std::string> ids);
    bool is_builtin_app(const std::string& appid) const;

    EndpointLimits endpoint_limits() const;
    void set_endpoint_limits(const EndpointLimits& limits);
    PackageLimits package_limits() const;
    void set_package_limits(const PackageLimits& limits);

    // Origins of the host's pages that may call the endpoint besides its own
    // ("http://127.0.0.1:<port>", "http://localhost:<port>"); "*" is never
    // taken.
    std::vector<std::string> allowed_origins() const;
    void set_allowed_origins(std::vector<std::string> origins);

private:
    LiteAppSettings();

    mutable std::mutex m_mutex;
    std::vector<std::string> m_builtinAppIds;
    EndpointLimits m_endpoint;
    PackageLimits m_package;
    std::vector<std::string> m_allowedOrigins;
};

// One path component that stays inside its folder: letters, digits, ".",
// "_" and "-", neither empty nor "." nor "..".
bool is_safe_app_id(const std::string& appid);

} // namespace liteapp
} // namespace ov
