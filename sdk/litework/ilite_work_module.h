#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace litework {

// The work-collaboration module ("litework").
class OVSDK_API ILiteWorkModule : public IModule {
public:
    ILiteWorkModule();
    ILiteWorkModule(const ILiteWorkModule& other);
    ILiteWorkModule& operator=(const ILiteWorkModule& other);
    ~ILiteWorkModule() override;

    // Returns once no request is in flight; no time limit.
    virtual void wait_idle() = 0;
    // Stops the module's own pool and joins its thread; not from that thread.
    virtual void stop_threads() = 0;
};

} // namespace litework
} // namespace ov

// The work-collaboration module, set while the library loads.
extern "C" OVSDK_API ov::litework::ILiteWorkModule* global_litework;
