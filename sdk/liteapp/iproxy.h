#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

// The local HTTP endpoint through which lite-app pages reach the host.
class OVSDK_API IProxy : public kqwf::ISharedObject {
public:
    IProxy();
    IProxy(const IProxy& other);
    IProxy& operator=(const IProxy& other);
    ~IProxy() override;
};

} // namespace liteapp
} // namespace ov
