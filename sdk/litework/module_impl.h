#pragma once

#include "sdk/litework/ilite_work_module.h"

namespace ov {
namespace litework {

class ModuleImpl : public ILiteWorkModule {
public:
    // The one module object, made while the library loads; never destroyed.
    static ModuleImpl* instance();

    int version() const override { return 1; }
    int min_version() const override { return 0; }
    void wait_idle() override;
    void stop_threads() override;
};

} // namespace litework
} // namespace ov
