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
    virtual bool has_app(const char* appid) = 0;
    // The app's manager, made on first request and kept; null for an id that
    // is no safe folder name.
    virtual IAppManager* app(const char* appid) = 0;
};

} // namespace liteapp
} // namespace ov
