#pragma once

#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

class IAppManager;

// The host's entry to the apps, their database rows and their sync. Returned
// texts stay valid until the same operation runs again.
class OVSDK_API IPlatformManager {
public:
    IPlatformManager();
    IPlatformManager(const IPlatformManager& other);
    IPlatformManager& operator=(const IPlatformManager& other);
    virtual ~IPlatformManager();

    // A JSON array of {"appid", "sql"}; only built-in apps' statements run.
    virtual void execute_app_sql(const char* json) = 0;
    // Brings the apps in step with the server; the outcome is the event
    // "sync_user_apps", delivered before this returns.
    virtual void check_update() = 0;
    // Downloads and unpacks the app's package; progress arrives as events
    // "install_app" on other threads.
    virtual void install_app(const char* appid) = 0;
    // Deletes the installed package first.
    virtual void reinstall_app(const char* appid) = 0;
    // The organisation's apps by category as styled JSON.
    virtual const char* user_apps(const char* orgid) = 0;
    // "unknown" for a category without a row.
    virtual const char* cate_name(const char* cateid) = 0;
    virtual bool has_app(const char* appid) = 0;
    // The app's manager, made on first request and kept; null for an id that
    // is no safe folder name.
    virtual IAppManager* app(const char* appid) = 0;
    // Stores one push message; the outcome is the event "app_notification".
    virtual void app_notification(const char* msgid, const char* body) = 0;
    // Newest first; type "all" for every type.
    virtual const char* org_push_list(const char* orgid, const char* type) = 0;
    // The organisation's rows and those of every organisation ("0").
    virtual void clear_org_push(const char* orgid) = 0;
    // True when the app is marked common afterwards.
    virtual bool toggle_common(const char* appid) = 0;
    virtual void delete_push(const char* msgid) = 0;
    virtual bool is_common(const char* appid) = 0;
    // A notification, or a to-do whose "display" is set.
    virtual bool has_notifications(const char* orgid) = 0;
};

} // namespace liteapp
} // namespace ov
