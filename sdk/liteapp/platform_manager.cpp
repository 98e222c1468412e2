/*
 * Prepares the lite-app root folder and is the place where apps are looked up, installed and
 * reinstalled. init has to run before the paths are used: it makes the folders and the database
 * file, publishes the paths under m_pathsLock and then has the store check the database. App
 * managers live in a registry with a lock of its own, one for each app id, while installs are
 * handed to RequestExecutor as build requests.
 */
#include "sdk/liteapp/platform_manager.h"

#include "base/filesystem/operations.h"
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "base/shared/shared_ptr.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/liteapp/app_manager.h"
#include "sdk/liteapp/build_request.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/request_executor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ov {
namespace liteapp {

namespace fs = kqwf::filesystem;

// Defined out of line, so these members are built here and not in each file that includes the
// interface.
IPlatformManager::IPlatformManager() = default;
IPlatformManager::IPlatformManager(const IPlatformManager&) = default;
IPlatformManager& IPlatformManager::operator=(const IPlatformManager&) = default;
IPlatformManager::~IPlatformManager() = default;

namespace {

// A folder where something else may lie.
void ensure_folder(const std::string& folder)
{
    // Anything that is not a folder is removed first, as it would block the name. Only the last
    // level is created, so the parent must already exist.
    if (fs::exists(folder) && !fs::is_directory(folder)) {
        fs::remove(folder);
    }
    if (!fs::exists(folder)) {
        fs::create_directory(folder);
    }
}

} // namespace

PlatformManager* PlatformManager::instance()
{
    // The manager is never deleted, so the pointer stays valid until the process ends, even while
    // other statics are destroyed.
    static PlatformManager* manager = new PlatformManager();
    return manager;
}

void PlatformManager::init(std::string root)
{
    kqwf::log::get_logger("LiteAppPlatformManager")
        ->log(kqwf::log::LV_INFO, "lite app root path %s exists %s", root.c_str(),
              fs::exists(root) ? "true" : "false");
    // A plain file in the root's place would make creating the folders fail.
    if (fs::is_regular_file(root)) {
        fs::remove(root);
    }
    int error = 0;
    if (!fs::is_directory(root) && !fs::create_directories(root)) {
        // EIO stands in when the failure left errno at zero; otherwise the log below would report
        // "Success".
        error = errno != 0 ? errno : EIO;
    }
    kqwf::log::get_logger("liteapp")->log(kqwf::log::LV_ERROR, "create root dic %s , ec code %d , ec msg %s",
                                          root.c_str(), error, error != 0 ? std::strerror(error) : "Success");
    const std::string apps = root + "/apps";
    const std::string storeFolder = root + "/store";
    const std::string dbFile = root + "/config";
    ensure_folder(apps);
    ensure_folder(storeFolder);
    if (fs::is_directory(dbFile)) {
        fs::remove(dbFile);
    }
    if (!fs::exists(dbFile)) {
        // Without O_TRUNC, a file that appears between the check and this call keeps its contents.
        const int fd = ::open(dbFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(m_pathsLock);
        // This must be worked out before m_root is overwritten. The first init finds m_root empty
        // and is no move, and repeating the same root keeps the managers; only going from "/a" to
        // "/b", say, retires them.
        moved = !m_root.empty() && m_root != root;
        m_root = root;
        m_appsFolder = apps;
        m_storeFolder = storeFolder;
        m_dbFile = dbFile;
    }
    store::check_database(dbFile);
    // m_pathsLock is already released here, so init never holds both locks at once.
    if (moved) {
        // Managers of the old root stay valid for whoever holds one; the new
        // root gets its own.
        std::lock_guard<std::mutex> lock(m_registryLock);
        for (auto& entry : m_apps) {
            m_retired.push_back(std::move(entry.second));
        }
        m_apps.clear();
    }
    kqwf::log::get_logger("liteapp-platfoem-manager")->log(kqwf::log::LV_INFO, "init success");
}

std::string PlatformManager::app_folder(const std::string& appid)
{
    std::string folder;
    {
        // The path is copied under the lock and the disk is touched after it, so slow file work
        // does not hold up other users of the paths.
        std::lock_guard<std::mutex> lock(m_pathsLock);
        folder = m_appsFolder + "/" + appid;
    }
    if (!fs::exists(folder)) {
        fs::create_directory(folder);
    }
    return folder;
}

std::string PlatformManager::store_folder() const
{
    std::lock_guard<std::mutex> lock(m_pathsLock);
    return m_storeFolder;
}

AppManager* PlatformManager::app_manager(const std::string& appid)
{
    // The check comes before the registry is touched, so a refused id leaves no entry behind.
    // Callers have to expect null.
    if (!is_safe_app_id(appid)) {
        kqwf::log::get_logger("liteapp")->log(kqwf::log::LV_ERROR, "app id [%s] is no folder name, skipped",
                                              appid.c_str());
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_registryLock);
    // operator[] adds an empty entry for a new id, which is filled below under the same lock; two
    // threads asking for one id therefore get the same manager.
    std::shared_ptr<AppManager>& entry = m_apps[appid];
    if (!entry) {
        entry = std::make_shared<AppManager>(appid.c_str());
    }
    // The bare pointer stays valid after a change of root because init moves the owning entry to
    // m_retired.
    return entry.get();
}

IAppManager* PlatformManager::app(const char* appid)
{
    return app_manager(appid ? appid : "");
}

void PlatformManager::install_app(const char* appid)
{
    kqwf::SharedPtr<BuildRequest> request(new BuildRequest(appid ? appid : ""));
    RequestExecutor::instance()->build_app(request.get());
}

void PlatformManager::reinstall_app(const char* appid)
{
    // The old source is removed before the build is requested. A refused id has no manager, so
    // this step is skipped, but the install request is still made.
    if (AppManager* manager = app_manager(appid ? appid : "")) {
        manager->remove_source();
    }
    install_app(appid);
}

bool PlatformManager::has_app(const char* appid)
{
    return store::has_app(appid ? appid : "");
}

void PlatformManager::execute_app_sql(const char* json)
{
    Json::Value list;
    const std::string text = json ? json : "";
    // Text that does not parse, or is not an array, is dropped before the database is locked.
    if (!kqwf::parse_json(text.data(), text.data() + text.size(), list) || !list.isArray()) {
        return;
    }
    const LiteAppSettings& settings = LiteAppSettings::instance();
    // Held for the whole list, so its statements run in order with no other holder of this lock in
    // between.
    std::lock_guard<std::mutex> lock(store::database().mutex());
    for (const Json::Value& item : list) {
        const std::string appid = member_text(item, "appid", "");
        const std::string sql = member_text(item, "sql", "");
        // Only statements filed under a built-in app id are run; other items are passed over and
        // the loop goes on with the next.
        if (!sql.empty() && settings.is_builtin_app(appid)) {
            store::run_app_statement(sql);
        }
    }
}

} // namespace liteapp
} // namespace ov
