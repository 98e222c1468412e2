#pragma once

#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

class IAppInfo;
class IAppRemoteInfo;

// One app: its records, folders, permission grants and stored pushes.
// Returned texts stay valid until the same operation runs again.
class OVSDK_API IAppManager {
public:
    IAppManager();
    IAppManager(const IAppManager& other);
    IAppManager& operator=(const IAppManager& other);
    virtual ~IAppManager();

    virtual bool is_installed() = 0;
    // The package record; an empty one while the app is not installed.
    virtual IAppInfo* app_info() = 0;
    virtual IAppRemoteInfo* remote_info() = 0;
    virtual const char* cache_path() = 0;
    virtual const char* log_path() = 0;
    virtual bool clear_cache() = 0;
    virtual bool clear_log() = 0;
    virtual const char* source_path() = 0;
    // 1 granted, -1 refused, 0 never asked.
    virtual int check_permission(const char* permission) = 0;
    virtual void set_permission(const char* permission, bool grant) = 0;
    // {"appid": ..., "permissions": [{"name", "grant"}...]} as styled JSON.
    virtual const char* permissions() = 0;
    // "all" or one type.
    virtual void clear_push(const char* type) = 0;
    // The "display" text of the app's "todo" push.
    virtual const char* todo_display() = 0;
};

} // namespace liteapp
} // namespace ov
