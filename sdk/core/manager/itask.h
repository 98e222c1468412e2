#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

namespace ov {

// A reference-counted job that the SDK runs in the background.
class OVSDK_API ITask : public kqwf::ISharedObject {
public:
    ITask();
    ITask(const ITask& other);
    ITask& operator=(const ITask& other);
    ~ITask() override;

    virtual int run() = 0;
};

} // namespace ov
