#include "sdk/liteapp/module_impl.h"

#include <mutex>

namespace ov {
namespace liteapp {

ModuleImpl* ModuleImpl::instance()
{
    static std::once_flag once;
    static ModuleImpl* module = nullptr;
    std::call_once(once, [] {
        module = new ModuleImpl();
        module->add_ref();
    });
    return module;
}

} // namespace liteapp
} // namespace ov

ov::liteapp::ILiteAppModule* global_liteapp = ov::liteapp::ModuleImpl::instance();
