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

const std::size_t kMaxRequestBody = std::size_t(4) << 20;

bool safe_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

} // namespace

LiteAppSettings::LiteAppSettings()
    : m_builtinAppIds(std::begin(kBuiltinAppIds), std::end(kBuiltinAppIds)), m_maxRequestBody(kMaxRequestBody)
{}

LiteAppSettings& LiteAppSettings::instance()
{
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
    return !appid.empty() &&
           std::find(m_builtinAppIds.begin(), m_builtinAppIds.end(), appid) != m_builtinAppIds.end();
}

std::size_t LiteAppSettings::max_request_body() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxRequestBody;
}

void LiteAppSettings::set_max_request_body(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_maxRequestBody = bytes;
}

std::string LiteAppSettings::allowed_origin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_allowedOrigin;
}

void LiteAppSettings::set_allowed_origin(std::string origin)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_allowedOrigin = std::move(origin);
}

bool is_safe_app_id(const std::string& appid)
{
    if (appid.empty() || appid == "." || appid == "..") {
        return false;
    }
    return std::all_of(appid.begin(), appid.end(), safe_char);
}

} // namespace liteapp
} // namespace ov
