#pragma once

#include "sdk/liteapp/iplatform_manager.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ov {
namespace liteapp {

class AppManager;

// Lays out the lite-app root folder, checks its database and keeps one
// AppManager per app id.
class PlatformManager : public IPlatformManager {
public:
    static PlatformManager* instance();

    void execute_app_sql(const char* json) override;
    bool has_app(const char* appid) override;
    IAppManager* app(const char* appid) override;

    // The root with "apps", "store" and the database file "config".
    void init(std::string root);
    AppManager* app_manager(const std::string& appid);
    // The app's folder under "apps", made (one level) when missing.
    std::string app_folder(const std::string& appid);
    std::string store_folder() const;

private:
    PlatformManager() = default;

    mutable std::mutex m_pathsLock;
    std::string m_root;
    std::string m_appsFolder;
    std::string m_storeFolder;
    std::string m_dbFile;
    std::mutex m_registryLock;
    std::map<std::string, std::shared_ptr<AppManager>> m_apps;
};

} // namespace liteapp
} // namespace ov
