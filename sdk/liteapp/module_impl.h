#pragma once

#include "base/shared/shared_object.h"
#include "sdk/liteapp/ilite_app_module.h"

namespace ov {
namespace liteapp {

class ModuleImpl : public ILiteAppModule,
                   public kqwf::SharedObjectT<kqwf::ISharedObject, kqwf::std_deleter<kqwf::ISharedObject>> {
public:
    // The one module object, made while the library loads with one reference
    // that is never released.
    static ModuleImpl* instance();

    int version() const override { return 1; }
    int min_version() const override { return 1; }

    void init(const char* root_folder, LiteAppHandler* handler, const char* host, int port, int uid,
              const char* token, bool tls) override;
    IProxy* proxy() override;
    IPlatformManager* platform_manager() override;
    IReportManager* report_manager() override;
};

} // namespace liteapp
} // namespace ov
