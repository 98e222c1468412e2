#pragma once

#include "sdk/liteapp/iplatform_manager.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ov {
namespace liteapp {

class AppManager;

// Lays out the lite-app root folder, checks its database and keeps one
// AppManager per app id.
class PlatformManager : public IPlatformManager {
public:
    static PlatformManager* instance();

    void execute_app_sql(const char* json) override;
    void check_update() override;
    void install_app(const char* appid) override;
    void reinstall_app(const char* appid) override;
    const char* user_apps(const char* orgid) override;
    const char* cate_name(const char* cateid) override;
    bool has_app(const char* appid) override;
    IAppManager* app(const char* appid) override;
    void app_notification(const char* msgid, const char* body) override;
    const char* org_push_list(const char* orgid, const char* type) override;
    void clear_org_push(const char* orgid) override;
    bool toggle_common(const char* appid) override;
    void delete_push(const char* msgid) override;
    bool is_common(const char* appid) override;
    bool has_notifications(const char* orgid) override;

    // The root with "apps", "store" and the database file "config".
    void init(std::string root);
    AppManager* app_manager(const std::string& appid);
    // The app's folder under "apps", made (one level) when missing.
    std::string app_folder(const std::string& appid);
    std::string store_folder() const;

    // Steps of check_update: the 15-second rule, the apps listed to the
    // server, and the reply applied under the database lock.
    bool need_sync();
    Json::Value client_apps();
    void apply_sync(const Json::Value& reply);

private:
    PlatformManager() = default;

    mutable std::mutex m_pathsLock;
    std::string m_root;
    std::string m_appsFolder;
    std::string m_storeFolder;
    std::string m_dbFile;
    std::mutex m_registryLock;
    std::map<std::string, std::shared_ptr<AppManager>> m_apps;
    std::vector<std::shared_ptr<AppManager>> m_retired;
    std::string m_userAppsText;
    std::string m_cateNameText;
    std::string m_pushListText;
};

} // namespace liteapp
} // namespace ov
