#pragma once

#include "sdk/core/manager/ilog.h"
#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

namespace ov {

// The SDK's entry: logging set-up, module lookup and the end of its threads.
class OVSDK_API IManager {
public:
    IManager();
    IManager(const IManager& other);
    IManager& operator=(const IManager& other);
    virtual ~IManager();

    virtual ILOG* log() = 0;
    // Log files in log_dir at the level; the console when log_dir is no folder.
    virtual void init(const char* log_dir, int level) = 0;
    // "liteapp", "litework" or "ft" by prefix, any case; null otherwise.
    virtual IModule* module(const char* name) = 0;
    virtual void noop() = 0;
    // Stops and joins the shared I/O pool.
    virtual void stop() = 0;
    // Drains the work-collaboration module, then stops the download pool.
    virtual void shutdown() = 0;
};

} // namespace ov

// The process-wide manager, created on the first call; never freed by the caller.
extern "C" OVSDK_API ov::IManager* manager();
