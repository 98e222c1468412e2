#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

#include <cstdint>

namespace ov {
namespace litework {

// The work-collaboration module ("litework").
class OVSDK_API ILiteWorkModule : public IModule {
public:
    ILiteWorkModule();
    ILiteWorkModule(const ILiteWorkModule& other);
    ILiteWorkModule& operator=(const ILiteWorkModule& other);
    ~ILiteWorkModule() override;

    // (Re)opens the cache database at path: a new or empty file gets the
    // tables, a file without its creation stamp is rebuilt empty, and stored
    // daily-log templates are loaded.
    virtual void open_db(const char* path) = 0;
    // Runs one statement on the cache connection; reports nothing. It takes no
    // lock, so that a caller between lock_db and unlock_db may use it.
    virtual void execute_sql(const char* sql) = 0;
    // Under the cache lock: whether the cache lists an entry of that type and name.
    virtual bool table_exists(const char* type, const char* name) = 0;
    // The cache lock, held by whoever reads lw.db3 through a connection of its
    // own. Not recursive: the holder calls no cache operation of this module.
    virtual void lock_db() = 0;
    virtual void unlock_db() = 0;

    // Same as local_top_value.
    virtual int64_t local_top(const int64_t& workid, bool top) = 0;
    // Pins (a number above every earlier pin) or unpins (-1) a work item in
    // the cache; returns the stored value.
    virtual int64_t local_top_value(const int64_t& workid, bool top) = 0;
    // Under the cache lock: replaces one attribute row (ctime 0, mtime now).
    virtual void set_attribute(const int64_t& cateid, int attrid, const int64_t& masterid,
                               const int64_t& slaveid, const int64_t& value, const char* strval) = 0;

    // Returns once no request is in flight; no time limit.
    virtual void wait_idle() = 0;

    // The stored daily-log template text; a non-empty text replaces it first.
    // The result stays valid until the next replacement.
    virtual const char* log_templates(const char* text) = 0;
    // Stops the module's own pool and joins its thread; not from that thread.
    virtual void stop_threads() = 0;
};

} // namespace litework
} // namespace ov

// The work-collaboration module, set while the library loads.
extern "C" OVSDK_API ov::litework::ILiteWorkModule* global_litework;
