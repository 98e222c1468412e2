#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace ov {
namespace liteapp {

// Module-wide values that are not the server's: the built-in apps, which
// alone may run their own statements and are never listed to the server.
class LiteAppSettings {
public:
    static LiteAppSettings& instance();

    std::vector<std::string> builtin_app_ids() const;
    void set_builtin_app_ids(std::vector<std::string> ids);
    bool is_builtin_app(const std::string& appid) const;

    // The longest request body the local endpoint takes.
    std::size_t max_request_body() const;
    void set_max_request_body(std::size_t bytes);
    // "Access-Control-Allow-Origin" of the endpoint's replies; "*" unless set.
    std::string allowed_origin() const;
    void set_allowed_origin(std::string origin);

private:
    LiteAppSettings();

    mutable std::mutex m_mutex;
    std::vector<std::string> m_builtinAppIds;
    std::size_t m_maxRequestBody;
    std::string m_allowedOrigin = "*";
};

// One path component that stays inside its folder: letters, digits, ".",
// "_" and "-", neither empty nor "." nor "..".
bool is_safe_app_id(const std::string& appid);

} // namespace liteapp
} // namespace ov
