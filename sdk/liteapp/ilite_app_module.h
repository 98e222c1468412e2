#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

class LiteAppHandler;
class IProxy;
class IPlatformManager;
class IReportManager;

// The lite-app platform module ("liteapp").
class OVSDK_API ILiteAppModule : public IModule {
public:
    ILiteAppModule();
    ILiteAppModule(const ILiteAppModule& other);
    ILiteAppModule& operator=(const ILiteAppModule& other);
    ~ILiteAppModule() override;

    // Installs the host's callbacks, prepares root_folder and its database and
    // keeps the lite-app server settings. handler must not be null.
    virtual void init(const char* root_folder, LiteAppHandler* handler, const char* host, int port, int uid,
                      const char* token, bool tls) = 0;
    // The process-wide parts; never deleted or released by the caller.
    virtual IProxy* proxy() = 0;
    virtual IPlatformManager* platform_manager() = 0;
    virtual IReportManager* report_manager() = 0;

    // "1.1"
    const char* platform_version() const;
};

} // namespace liteapp
} // namespace ov

// The lite-app module, set while the library loads.
extern "C" OVSDK_API ov::liteapp::ILiteAppModule* global_liteapp;
