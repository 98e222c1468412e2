#pragma once

#include "sdk/liteapp/app_info.h"
#include "sdk/liteapp/app_remote_info.h"
#include "sdk/liteapp/iapp_manager.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ov {
namespace liteapp {

// The manager of one app id, made by the platform manager on first request.
// Its records are guarded by a lock of its own: a reload (sync, install) puts
// new records in place, and a record handed out earlier stays valid.
class AppManager : public IAppManager {
public:
    explicit AppManager(const char* appid);

    bool is_installed() override;
    IAppInfo* app_info() override;
    IAppRemoteInfo* remote_info() override;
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
    // Reads "package.json"; a missing, oversized or broken file changes nothing.
    void load_package();
    void remove_source();
    // Puts the unpacked folder in the place of the source folder; false, and
    // the source folder as it was, when that cannot be done.
    bool replace_source(const std::string& unpacked);
    // Held by one installation of this app at a time.
    std::mutex& install_lock() { return m_installLock; }

    std::string source_dir() const { return m_sourceDir; }
    const std::string& appid() const { return m_appid; }
    // Copies of the current records.
    AppInfo package() const;
    AppRemoteInfo remote() const;

private:
    // The folder paths never change after construction.
    const std::string m_appid;
    const std::string m_folder;
    const std::string m_sourceDir;
    const std::string m_packageFile;
    const std::string m_cacheText;
    const std::string m_logText;

    mutable std::mutex m_lock;
    std::shared_ptr<const AppInfo> m_package;
    std::shared_ptr<const AppRemoteInfo> m_remote;
    bool m_packageShown = false;
    bool m_remoteShown = false;
    // Records handed out before a reload, kept for whoever still holds one.
    std::vector<std::shared_ptr<const void>> m_handedOut;
    bool m_loaded = false;
    std::string m_permissionsText;
    std::string m_todoText;
    std::mutex m_installLock;
};

} // namespace liteapp
} // namespace ov
