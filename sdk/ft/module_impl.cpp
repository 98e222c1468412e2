#include "sdk/ft/module_impl.h"

#include <mutex>

namespace ov {
namespace ft {

ModuleImpl* ModuleImpl::instance()
{
    static std::once_flag once;
    static ModuleImpl* module = nullptr;
    std::call_once(once, [] { module = new ModuleImpl(); });
    return module;
}

namespace {

[[maybe_unused]] ModuleImpl* const g_loaded = ModuleImpl::instance(); // made at load

} // namespace

} // namespace ft
} // namespace ov
