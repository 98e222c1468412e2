#include "sdk/litework/module_impl.h"

#include "networking/context_pool/context_pool.h"
#include "sdk/litework/module_state.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace ov {
namespace litework {

ModuleImpl* ModuleImpl::instance()
{
    static std::once_flag once;
    static ModuleImpl* module = nullptr;
    std::call_once(once, [] { module = new ModuleImpl(); });
    return module;
}

void ModuleImpl::wait_idle()
{
    while (inflight_requests().load() >= 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ModuleImpl::stop_threads()
{
    kqwf::ContextPool& pool = litework_pool();
    pool.stop();
    pool.join();
}

} // namespace litework
} // namespace ov

ov::litework::ILiteWorkModule* global_litework = ov::litework::ModuleImpl::instance();
