#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

// The lite-app platform module ("liteapp").
class OVSDK_API ILiteAppModule : public IModule {
public:
    ILiteAppModule();
    ILiteAppModule(const ILiteAppModule& other);
    ILiteAppModule& operator=(const ILiteAppModule& other);
    ~ILiteAppModule() override;

    // "1.1"
    const char* platform_version() const;
};

} // namespace liteapp
} // namespace ov

// The lite-app module, set while the library loads.
extern "C" OVSDK_API ov::liteapp::ILiteAppModule* global_liteapp;
