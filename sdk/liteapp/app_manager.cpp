/*
 * Keeps one app's folders and its two records, the installed package's description and the
 * server's data, and answers the host's questions about them. Records are immutable once
 * published: a load builds a new one without the lock and swaps it in under m_lock. Getters that
 * return raw pointers mark the record as shown, so the next swap keeps it alive. Permissions and
 * push data are not cached but fetched from the store on each call. Installation runs from
 * outside: replace_source first, then load_package.
 */
#include "sdk/liteapp/app_manager.h"

#include "base/filesystem/operations.h"
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/platform_manager.h"

#include <json/writer.h>

#include <cstdio>
#include <fstream>

namespace ov {
namespace liteapp {

namespace fs = kqwf::filesystem;

IAppManager::IAppManager() = default;
IAppManager::IAppManager(const IAppManager&) = default;
IAppManager& IAppManager::operator=(const IAppManager&) = default;
IAppManager::~IAppManager() = default;

namespace {

// Bytes of "package.json" that go into the log.
const int kLoggedPackageBytes = 512;

// Empties a folder by deleting it with its content and making it again. The result tells only
// whether the new folder was created.
bool recreate_folder(const std::string& folder)
{
    if (fs::exists(folder)) {
        fs::remove_all(folder);
    }
    return fs::create_directory(folder);
}

// The whole file when it holds at most limit bytes.
bool read_bounded(const std::string& path, std::size_t limit, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Asks for one byte more than allowed, so an oversized file shows itself without being read
    // whole. With a limit of 10, a file of 10 bytes yields 10 and passes, one of 25 yields 11 and
    // is refused. A short read sets the stream's fail bit but not its bad bit, so it is no error
    // here.
    text.assign(limit + 1, '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text.size() <= limit;
}

} // namespace

// The paths build on each other, so they rely on the declaration order of the members: id, folder,
// source folder, package file. Both records start as empty objects, not null, because the getters
// dereference or hand them out even when nothing could be loaded.
AppManager::AppManager(const char* appid)
    : m_appid(appid ? appid : ""), m_folder(PlatformManager::instance()->app_folder(m_appid)),
      m_sourceDir(m_folder + "/source"), m_packageFile(m_sourceDir + "/package.json"),
      m_cacheText(m_folder + "/cache"), m_logText(m_folder + "/log"),
      m_package(std::make_shared<const AppInfo>()), m_remote(std::make_shared<const AppRemoteInfo>())
{
    load();
}

void AppManager::load()
{
    PlatformManager::instance()->app_folder(m_appid);
    // The store is read before m_lock is taken, so getters on other threads do not wait for the
    // database.
    auto remote = std::make_shared<AppRemoteInfo>();
    remote->load(m_appid);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A host may still hold a raw pointer to the shown record, so it moves to m_handedOut and
        // lives as long as the manager. A record that was never shown is freed once its last
        // reference goes.
        if (m_remoteShown) {
            m_handedOut.push_back(m_remote);
            m_remoteShown = false;
        }
        m_remote = std::move(remote);
    }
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
    const std::size_t limit = LiteAppSettings::instance().package_limits().max_package_json;
    std::string text;
    if (!read_bounded(m_packageFile, limit, text)) {
        // A file that could not be opened leaves text empty and is passed over without a log line.
        if (!text.empty()) {
            kqwf::log::get_logger("liteapp-manager")
                ->log(kqwf::log::LV_ERROR, "package json of %s larger than %zu bytes, not read",
                      m_appid.c_str(), limit);
        }
        return;
    }
    // The precision caps the logged text: of a 2000 byte file the first 512 bytes appear, followed
    // by "...".
    kqwf::log::get_logger("liteapp-manager")
        ->log(kqwf::log::LV_INFO, "package json %.*s%s",
              static_cast<int>(std::min<std::size_t>(text.size(), kLoggedPackageBytes)), text.c_str(),
              text.size() > static_cast<std::size_t>(kLoggedPackageBytes) ? "..." : "");
    Json::Value parsed;
    if (!kqwf::parse_json(text.data(), text.data() + text.size(), parsed)) {
        return;
    }
    // Filled completely before it is published, so no reader sees a half-read record.
    auto package = std::make_shared<AppInfo>();
    package->read(m_appid, parsed);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_packageShown) {
        m_handedOut.push_back(m_package);
        m_packageShown = false;
    }
    m_package = std::move(package);
    m_loaded = true;
}

// Needs both a description that was read at some time and a package file that can be opened now.
// m_loaded is not reset when the source folder goes, so the file check is what notices a removal.
bool AppManager::is_installed()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_loaded) {
            return false;
        }
    }
    return fs::is_regular_file(m_packageFile) &&
           static_cast<bool>(std::ifstream(m_packageFile, std::ios::binary));
}

// Calls is_installed before taking m_lock, since that method locks the same non-recursive mutex.
// An app that is not installed gets the shared empty record, so the result is not null.
IAppInfo* AppManager::app_info()
{
    if (!is_installed()) {
        return const_cast<AppInfo*>(&AppInfo::empty());
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_packageShown = true;
    return const_cast<AppInfo*>(m_package.get());
}

IAppRemoteInfo* AppManager::remote_info()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_remoteShown = true;
    return const_cast<AppRemoteInfo*>(m_remote.get());
}

// The copy is made under the lock and belongs to the caller, so a later reload does not change it
// and nothing has to be kept in m_handedOut.
AppInfo AppManager::package() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return *m_package;
}

AppRemoteInfo AppManager::remote() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return *m_remote;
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
    return m_sourceDir.c_str();
}

// The record in memory stays as it was; is_installed turns false because the package file is gone.
void AppManager::remove_source()
{
    fs::remove_all(m_sourceDir);
    fs::remove(m_sourceDir);
}

// Works with two renames: the old source steps aside, then the unpacked folder takes its name. If
// the second rename fails, the first is undone. Takes no lock itself; BuildRequest holds
// install_lock around the call.
bool AppManager::replace_source(const std::string& unpacked)
{
    const std::string previous = m_folder + "/source.previous";
    // A backup left by an interrupted replacement would stand in the way of the rename below.
    fs::remove_all(previous);
    // On a first installation there is nothing to set aside or to bring back.
    const bool hadSource = fs::exists(m_sourceDir);
    if (hadSource && std::rename(m_sourceDir.c_str(), previous.c_str()) != 0) {
        return false;
    }
    if (std::rename(unpacked.c_str(), m_sourceDir.c_str()) != 0) {
        if (hadSource) {
            std::rename(previous.c_str(), m_sourceDir.c_str());
        }
        return false;
    }
    fs::remove_all(previous);
    return true;
}

int AppManager::check_permission(const char* permission)
{
    return store::check_permission(m_appid, permission ? permission : "");
}

// The caller of the store takes the database mutex for this write. A grant is stored as 1 and a
// refusal as -1, which permissions() turns back into true and false by testing for a value above
// 0.
void AppManager::set_permission(const char* permission, bool grant)
{
    std::lock_guard<std::mutex> lock(store::database().mutex());
    store::set_permission(m_appid, permission ? permission : "", grant ? 1 : -1);
}

// The returned text belongs to the manager and is replaced by the next call, so a caller that
// needs it longer copies it.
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
    std::lock_guard<std::mutex> lock(m_lock);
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
    std::string display;
    if (store::push_body(m_appid, "todo", body)) {
        Json::Value parsed;
        if (kqwf::parse_json(body.data(), body.data() + body.size(), parsed)) {
            display = member_text(parsed, "display", "");
        } else {
            display = body;
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_todoText = display;
    return m_todoText.c_str();
}

} // namespace liteapp
} // namespace ov
