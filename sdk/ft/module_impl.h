#pragma once

#include "sdk/ft/ift_module.h"

namespace ov {
namespace ft {

class ModuleImpl : public IFTModule {
public:
    // The one module object, made while the library loads; never destroyed.
    static ModuleImpl* instance();

    int version() const override { return 5; }
    int min_version() const override { return 5; }
};

} // namespace ft
} // namespace ov
