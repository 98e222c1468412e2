#pragma once

#include "sdk/liteapp/app_info.h"
#include "sdk/liteapp/app_remote_info.h"
#include "sdk/liteapp/iapp_manager.h"

#include <string>

namespace ov {
namespace liteapp {

// The manager of one app id, made by the platform manager on first request.
class AppManager : public IAppManager {
public:
    explicit AppManager(const char* appid);

    bool is_installed() override;
    IAppInfo* app_info() override;
    IAppRemoteInfo* remote_info() override { return &m_remote; }
    const char* cache_path() override { return m_cacheText.c_str(); }
    const char* log_path() override { return m_logText.c_str(); }
    bool clear_cache() override;
    bool clear_log() override;
    const char* source_path() override;
    int check_permission(const char* permission) override;
    void set_permission(const char* permission, bool grant) override;
    const char* permissions() override;
    void clear_push(const char* type) override;
    const char* todo_display() override;

    // Folders and records anew (after a sync changed the app).
    void load();
    // Reads "package.json"; a missing or broken file changes nothing.
    void load_package();
    void remove_source();
    std::string source_dir() const { return m_sourceDir; }
    const std::string& appid() const { return m_appid; }

private:
    const std::string m_appid;
    AppInfo m_package;
    AppRemoteInfo m_remote;
    std::string m_sourceDir;
    std::string m_packageFile;
    std::string m_cacheText;
    std::string m_logText;
    std::string m_sourceText;
    std::string m_permissionsText;
    std::string m_todoText;
    bool m_loaded = false;
};

} // namespace liteapp
} // namespace ov
