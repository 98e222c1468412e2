#pragma once

#include "core/base/CoreExport.h"

namespace ov {
namespace litework {
class ILiteWorkModule;
}
} // namespace ov

// Holds the litework module's cache lock for its lifetime, so that reading
// lw.db3 through the core's own connection never meets the module's writes.
// Without a module set, it does nothing. The lock is not recursive: the holder
// neither takes another guard nor calls the module's cache operations.
class ORVANCORE_API LwCacheLock {
public:
    LwCacheLock();
    ~LwCacheLock();
    LwCacheLock(const LwCacheLock&) = delete;
    LwCacheLock& operator=(const LwCacheLock&) = delete;

    // The process-wide module whose lock every guard takes; set by the client
    // when it finds the module, null to clear.
    static void SetModule(ov::litework::ILiteWorkModule* module);
    static ov::litework::ILiteWorkModule* Module();

private:
    ov::litework::ILiteWorkModule* m_module;
};
