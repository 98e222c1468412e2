#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace ft {

// The offline file-transfer module ("ft").
class OVSDK_API IFTModule : public IModule {
public:
    IFTModule();
    IFTModule(const IFTModule& other);
    IFTModule& operator=(const IFTModule& other);
    ~IFTModule() override;
};

} // namespace ft
} // namespace ov
