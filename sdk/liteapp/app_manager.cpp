#include "sdk/liteapp/app_manager.h"

#include "base/filesystem/operations.h"
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/platform_manager.h"
#include "sdk/core/json/lenient_json.h"

#include <json/writer.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace ov {
namespace liteapp {

namespace fs = kqwf::filesystem;

IAppManager::IAppManager() = default;
IAppManager::IAppManager(const IAppManager&) = default;
IAppManager& IAppManager::operator=(const IAppManager&) = default;
IAppManager::~IAppManager() = default;

namespace {

bool recreate_folder(const std::string& folder)
{
    if (fs::exists(folder)) {
        fs::remove_all(folder);
    }
    return fs::create_directory(folder);
}

} // namespace

AppManager::AppManager(const char* appid) : m_appid(appid ? appid : "")
{
    load();
}

void AppManager::load()
{
    const std::string folder = PlatformManager::instance()->app_folder(m_appid);
    m_remote.load(m_appid);
    m_sourceDir = folder + "/source";
    m_packageFile = m_sourceDir + "/package.json";
    m_cacheText = folder + "/cache";
    m_logText = folder + "/log";
    if (!fs::exists(m_cacheText)) {
        fs::create_directory(m_cacheText);
    }
    if (!fs::exists(m_logText)) {
        fs::create_directory(m_logText);
    }
    load_package();
}

void AppManager::load_package()
{
    if (!fs::is_regular_file(m_packageFile)) {
        return;
    }
    std::ifstream in(m_packageFile, std::ios::binary);
    if (!in) {
        return;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return;
    }
    kqwf::log::get_logger("liteapp-manager")->log(kqwf::log::LV_INFO, "package json %s", text.c_str());
    Json::Value package;
    if (!kqwf::parse_json(text.data(), text.data() + text.size(), package)) {
        return;
    }
    m_package.read(m_appid, package);
    m_loaded = true;
}

bool AppManager::is_installed()
{
    if (!m_loaded || !fs::is_regular_file(m_packageFile)) {
        return false;
    }
    return static_cast<bool>(std::ifstream(m_packageFile, std::ios::binary));
}

IAppInfo* AppManager::app_info()
{
    if (is_installed()) {
        return &m_package;
    }
    return const_cast<AppInfo*>(&AppInfo::empty());
}

bool AppManager::clear_cache()
{
    return recreate_folder(m_cacheText);
}

bool AppManager::clear_log()
{
    return recreate_folder(m_logText);
}

const char* AppManager::source_path()
{
    m_sourceText = m_sourceDir;
    return m_sourceText.c_str();
}

void AppManager::remove_source()
{
    fs::remove_all(m_sourceDir);
    fs::remove(m_sourceDir);
}

int AppManager::check_permission(const char* permission)
{
    return store::check_permission(m_appid, permission ? permission : "");
}

void AppManager::set_permission(const char* permission, bool grant)
{
    std::lock_guard<std::mutex> lock(store::database().mutex());
    store::set_permission(m_appid, permission ? permission : "", grant ? 1 : -1);
}

const char* AppManager::permissions()
{
    Json::Value result(Json::objectValue);
    result["appid"] = m_appid;
    Json::Value& list = result["permissions"] = Json::Value(Json::arrayValue);
    for (const auto& row : store::permissions(m_appid)) {
        Json::Value item(Json::objectValue);
        item["name"] = row.first;
        item["grant"] = row.second > 0;
        list.append(item);
    }
    m_permissionsText = Json::StyledWriter().write(result);
    return m_permissionsText.c_str();
}

void AppManager::clear_push(const char* type)
{
    std::lock_guard<std::mutex> lock(store::database().mutex());
    store::clear_push(m_appid, type ? type : "");
}

const char* AppManager::todo_display()
{
    std::string body;
    m_todoText.clear();
    if (store::push_body(m_appid, "todo", body)) {
        Json::Value parsed;
        if (kqwf::parse_json(body.data(), body.data() + body.size(), parsed)) {
            m_todoText = member_text(parsed, "display", "");
        } else {
            m_todoText = body;
        }
    }
    return m_todoText.c_str();
}

} // namespace liteapp
} // namespace ov
