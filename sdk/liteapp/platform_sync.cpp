/*
 * Brings the local app table in line with the server. check_update asks need_sync whether the
 * interval has passed, sends the versions from client_apps and hands a good reply to apply_sync,
 * which writes the changes under the database lock and reports them in one event. The sync time is
 * stored at the end of apply_sync, so a failed request leaves the old time and the next
 * check_update asks the server again.
 */
#include "base/clock/clock.h"
#include "base/log/logger.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/liteapp/app_manager.h"
#include "sdk/liteapp/app_remote_info.h"
#include "sdk/liteapp/event_notifier.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/platform_manager.h"
#include "sdk/liteapp/request_executor.h"

#include <json/writer.h>

#include <cstring>
#include <mutex>

namespace ov {
namespace liteapp {
namespace {

const int64_t kSyncInterval = 15000;
const char kSyncAction[] = "sync_user_apps";

kqwf::log::ILogAppender* sync_log()
{
    return kqwf::log::get_logger("liteapp-check_update");
}

int64_t now_ms()
{
    return static_cast<int64_t>(kqwf::tick_count_ms());
}

// Ids from the server name folders: others are left out.
bool accept_app_id(const std::string& appid)
{
    if (is_safe_app_id(appid)) {
        return true;
    }
    sync_log()->log(kqwf::log::LV_ERROR, "app id [%s] from the server is no folder name, skipped",
                    appid.c_str());
    return false;
}

// Null stands for a reply that is no object, a missing member and a member of another type alike,
// so the caller skips that section. The pointer leads into reply and lives no longer than it.
const Json::Value* array_member(const Json::Value& reply, const char* name)
{
    const Json::Value* found = reply.isObject() ? reply.find(name, name + std::strlen(name)) : nullptr;
    return found && found->isArray() ? found : nullptr;
}

} // namespace

// Without a stored time a sync is due. Otherwise the gap has to exceed 15000 ms: a last time of
// 100000 gives false at 115000 and true at 115001.
bool PlatformManager::need_sync()
{
    int64_t last = 0;
    if (!store::last_sync_time(last)) {
        return true;
    }
    return now_ms() - last > kSyncInterval;
}

Json::Value PlatformManager::client_apps()
{
    Json::Value apps(Json::arrayValue);
    const LiteAppSettings& settings = LiteAppSettings::instance();
    // Built-in apps are left out, so the server is not told their versions. With nothing left the
    // result is [] and not null.
    for (const auto& row : store::app_versions()) {
        if (settings.is_builtin_app(row.first)) {
            continue;
        }
        Json::Value app(Json::objectValue);
        app["appid"] = row.first;
        app["version"] = row.second;
        apps.append(app);
    }
    return apps;
}

void PlatformManager::check_update()
{
    if (!need_sync()) {
        sync_log()->log(kqwf::log::LV_INFO, "no need sync callnack!");
        // Skipping counts as success, but the data is an empty object without the update, insert
        // and delete arrays of a real sync.
        EventNotifier::instance().notify(kSyncAction, 0, "ok", Json::Value(Json::objectValue));
        return;
    }
    sync_log()->log(kqwf::log::LV_INFO, "need sync , start check update");
    Json::Value data(Json::objectValue);
    data["cli_apps"] = client_apps();
    sync_log()->log(kqwf::log::LV_INFO, "make request bean success , start request");
    // Runs before apply_sync takes the database lock, so waiting for a slow server does not hold
    // it.
    const RequestResult result = RequestExecutor::instance()->request("get_user_apps", data);
    sync_log()->log(kqwf::log::LV_INFO, "request success , code %d", result.code);
    if (result.code != 0) {
        EventNotifier::instance().notify(kSyncAction, result.code, result.message,
                                         Json::Value(Json::objectValue));
    } else {
        apply_sync(result.data);
    }
    sync_log()->log(kqwf::log::LV_INFO, "check update completed , update db sync time");
}

void PlatformManager::apply_sync(const Json::Value& reply)
{
    std::lock_guard<std::mutex> lock(store::database().mutex());
    sync_log()->log(kqwf::log::LV_INFO, "reponse success , start parse json %s",
                    Json::StyledWriter().write(reply).c_str());
    Json::Value rawdata(Json::objectValue);
    // Set up front so that listeners find an array even when the reply changes nothing.
    rawdata["update"] = Json::Value(Json::arrayValue);
    rawdata["insert"] = Json::Value(Json::arrayValue);
    sync_log()->log(kqwf::log::LV_INFO, "parse json ,start parse change array");
    if (const Json::Value* changed = array_member(reply, "changed_resources")) {
        for (const Json::Value& item : *changed) {
            AppRemoteInfo record;
            record.from_json(item);
            const std::string& appid = record.row().appid;
            if (!accept_app_id(appid)) {
                continue;
            }
            // Asked before replace_app, because afterwards the row exists either way and an insert
            // could not be told from an update.
            const bool existed = store::has_app(appid);
            sync_log()->log(kqwf::log::LV_INFO, "start insert app %s to db", appid.c_str());
            store::replace_app(record.row());
            sync_log()->log(kqwf::log::LV_INFO, "insert app %s to db completed", appid.c_str());
            if (existed) {
                if (AppManager* manager = app_manager(appid)) {
                    manager->load();
                }
                rawdata["update"].append(appid);
            } else {
                rawdata["insert"].append(appid);
            }
        }
    }
    sync_log()->log(kqwf::log::LV_INFO, "parse json ,start parse delete array");
    rawdata["delete"] = Json::Value(Json::arrayValue);
    if (const Json::Value* disabled = array_member(reply, "disabled_resources_ids")) {
        for (const Json::Value& item : *disabled) {
            const std::string appid = lenient_text(item);
            if (!accept_app_id(appid)) {
                continue;
            }
            // An id in both arrays is written above and removed here, so the removal wins. It is
            // reported as deleted without a check that it was stored.
            store::remove_app(appid);
            rawdata["delete"].append(appid);
        }
    }
    sync_log()->log(kqwf::log::LV_INFO, "parse json ,start parse and update cate array");
    if (const Json::Value* cates = array_member(reply, "app_cates")) {
        for (const Json::Value& item : *cates) {
            if (!item.isObject()) {
                sync_log()->log(kqwf::log::LV_ERROR, "app_cates element is no object, skipped");
                continue;
            }
            store::replace_cate(member_text(item, "cateid", ""),
                                member_text(item, "name", ""));
        }
    }
    sync_log()->log(kqwf::log::LV_INFO, "parse json compledted, callback %s",
                    EventNotifier::event_text(kSyncAction, 0, "ok", rawdata).c_str());
    EventNotifier::instance().notify(kSyncAction, 0, "ok", rawdata);
    // An exception further up skips this line, so the sync stays due. A reply without any of the
    // arrays still gets here and counts as a sync.
    store::set_last_sync_time(now_ms());
}

} // namespace liteapp
} // namespace ov
