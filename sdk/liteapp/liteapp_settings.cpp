/*
 * Keeps the lite-app settings in one process-wide object that several threads may read and change.
 * Getters copy the value out under the mutex and setters replace the whole value under it, so a
 * caller works on a snapshot that later changes do not reach. The check of app ids stands apart
 * and uses no settings.
 */
#include "sdk/liteapp/liteapp_settings.h"

#include <algorithm>

namespace ov {
namespace liteapp {
namespace {

// Agreed with the lite-app server.
const char* const kBuiltinAppIds[] = {
    "5f0c3d2a9b8e4f7a8c1d2e3f4a5b6c7d",
    "a3e1b7c9d2f84e6a9b0c1d2e3f4a5b6c",
    "c8d9e0f1a2b34c5d6e7f8091a2b3c4d5",
};

bool safe_char(char c)
{
    // Plain ASCII ranges keep the answer independent of the locale; bytes of UTF-8 letters fail.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

} // namespace

LiteAppSettings::LiteAppSettings() : m_builtinAppIds(std::begin(kBuiltinAppIds), std::end(kBuiltinAppIds)) {}

LiteAppSettings& LiteAppSettings::instance()
{
    // Never deleted, so threads still running at process exit can go on using it.
    static LiteAppSettings* settings = new LiteAppSettings();
    return *settings;
}

std::vector<std::string> LiteAppSettings::builtin_app_ids() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_builtinAppIds;
}

void LiteAppSettings::set_builtin_app_ids(std::vector<std::string> ids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_builtinAppIds = std::move(ids);
}

bool LiteAppSettings::is_builtin_app(const std::string& appid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty id is refused even if the list holds one.
    return !appid.empty() &&
           std::find(m_builtinAppIds.begin(), m_builtinAppIds.end(), appid) != m_builtinAppIds.end();
}

EndpointLimits LiteAppSettings::endpoint_limits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_endpoint;
}

void LiteAppSettings::set_endpoint_limits(const EndpointLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endpoint = limits;
}

PackageLimits LiteAppSettings::package_limits() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_package;
}

void LiteAppSettings::set_package_limits(const PackageLimits& limits)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_package = limits;
}

std::vector<std::string> LiteAppSettings::allowed_origins() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_allowedOrigins;
}

void LiteAppSettings::set_allowed_origins(std::vector<std::string> origins)
{
    origins.erase(std::remove(origins.begin(), origins.end(), "*"), origins.end());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_allowedOrigins = std::move(origins);
}

bool is_safe_app_id(const std::string& appid)
{
    // Dots pass safe_char and all_of is true for an empty text, so these three need their own
    // test.
    if (appid.empty() || appid == "." || appid == "..") {
        return false;
    }
    return std::all_of(appid.begin(), appid.end(), safe_char);
}

} // namespace liteapp
} // namespace ov
