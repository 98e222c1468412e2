/*
 * Takes pushes for lite apps into the SDK database and reads them back per org. app_notification
 * checks the JSON, stores four of its fields apart from the remaining text and reports the outcome
 * as an event. org_push_list joins the two halves again into one JSON document, and
 * has_notifications boils stored pushes down to a yes or no.
 */
#include "base/json/json_limits.h"
#include "base/log/logger.h"
#include "sdk/core/database/sdk_database.h"
#include "sdk/core/json/lenient_json.h"
#include "sdk/liteapp/event_notifier.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/liteapp_store.h"
#include "sdk/liteapp/platform_manager.h"

#include <json/writer.h>

#include <mutex>

namespace ov {
namespace liteapp {
namespace {

const char kPushAction[] = "app_notification";
const size_t kTodoIdLimit = 63;

// Arrays and bare numbers are valid JSON too, but the string-keyed writes in org_push_list need an
// object, so those count as failures here.
bool parse_object(const std::string& text, Json::Value& value)
{
    return kqwf::parse_json(text.data(), text.data() + text.size(), value) && value.isObject();
}

} // namespace

void PlatformManager::app_notification(const char* msgid, const char* body)
{
    const std::string id = msgid ? msgid : "";
    const std::string text = body ? body : "";
    // Built before parsing so that each failure event below can hand back the id and body just as
    // they came in.
    Json::Value rejected(Json::objectValue);
    rejected["msg"]["id"] = id;
    rejected["msg"]["body"] = text;
    Json::Value message;
    if (!kqwf::parse_json(text.data(), text.data() + text.size(), message)) {
        EventNotifier::instance().notify(kPushAction, -1, "bad notification msg", rejected);
        return;
    }
    const std::string orgid = member_text(message, "orgid", "");
    const std::string appid = member_text(message, "appid", "");
    const std::string timestamp = member_text(message, "timestamp", "");
    const std::string type = member_text(message, "type", "");
    if (orgid.empty() || appid.empty() || timestamp.empty() || type.empty() || !is_safe_app_id(appid)) {
        if (!appid.empty() && !is_safe_app_id(appid)) {
            kqwf::log::get_logger("liteapp")->log(
                kqwf::log::LV_ERROR, "push for app id [%s], no folder name, skipped", appid.c_str());
        }
        EventNotifier::instance().notify(kPushAction, -1, "bad notification msg", rejected);
        return;
    }
    const std::string stored = type == "todo" ? ("liteapp_" + appid).substr(0, kTodoIdLimit) : id;
    Json::Value rest = message;
    for (const char* name : {"orgid", "appid", "timestamp", "type"}) {
        rest.removeMember(name);
    }
    const std::string restText = Json::StyledWriter().write(rest);
    // Held until return, so the two notify calls below run with the database locked.
    std::lock_guard<std::mutex> lock(store::database().mutex());
    if (!store::store_push(stored, orgid, appid, type, timestamp, restText)) {
        EventNotifier::instance().notify(kPushAction, -1, "notification not stored", rejected);
        return;
    }
    message["msgid"] = id;
    Json::Value rawdata(Json::objectValue);
    rawdata["msg"] = message;
    EventNotifier::instance().notify(kPushAction, 0, "ok", rawdata);
}

const char* PlatformManager::org_push_list(const char* orgid, const char* type)
{
    const std::string org = orgid ? orgid : "";
    kqwf::log::ILogAppender* log = kqwf::log::get_logger("liteapp-org_push_list");
    std::lock_guard<std::mutex> lock(store::database().mutex());
    log->log(kqwf::log::LV_INFO, "start get list , org %s", org.c_str());
    Json::Value document(Json::objectValue);
    document["orgid"] = org;
    Json::Value& list = document["notifications"] = Json::Value(Json::arrayValue);
    for (const PushRow& row : store::org_push(org, type ? type : "")) {
        Json::Value item;
        const bool object = parse_object(row.body, item);
        if (!object) {
            item = Json::Value(Json::objectValue);
            item["body"] = row.body;
        }
        // Written after the body was parsed, so the stored columns win over body keys of the same
        // name.
        item["msgid"] = row.msgid;
        item["appid"] = row.appid;
        item["type"] = row.type;
        item["timestamp"] = row.timestamp;
        list.append(item);
    }
    // The member owns the returned text; the next call rewrites it, so a caller that needs it
    // longer has to copy it.
    m_pushListText = Json::StyledWriter().write(document);
    log->log(kqwf::log::LV_INFO, "get org %s , list %s", org.c_str(), m_pushListText.c_str());
    return m_pushListText.c_str();
}

void PlatformManager::clear_org_push(const char* orgid)
{
    std::lock_guard<std::mutex> lock(store::database().mutex());
    store::clear_org_push(orgid ? orgid : "");
}

void PlatformManager::delete_push(const char* msgid)
{
    std::lock_guard<std::mutex> lock(store::database().mutex());
    store::delete_push(msgid ? msgid : "");
}

bool PlatformManager::has_notifications(const char* orgid)
{
    const std::string org = orgid ? orgid : "";
    int64_t count = store::count_org_push(org, "notification");
    for (const std::string& body : store::org_push_bodies(org, "todo")) {
        Json::Value parsed;
        kqwf::parse_json(body.data(), body.data() + body.size(), parsed);
        const std::string display = member_text(parsed, "display", "");
        if (!display.empty() && display != "0") {
            ++count;
        }
    }
    return count != 0;
}

} // namespace liteapp
} // namespace ov
