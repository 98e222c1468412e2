#include "sdk/litework/module_state.h"

#include "networking/context_pool/context_pool.h"

#include <memory>
#include <mutex>

namespace ov {
namespace litework {

std::atomic<int32_t>& inflight_requests()
{
    static std::atomic<int32_t> count{0};
    return count;
}

kqwf::ContextPool& litework_pool()
{
    static std::once_flag once;
    static std::unique_ptr<kqwf::ContextPool> pool;
    std::call_once(once, [] {
        pool = std::make_unique<kqwf::ContextPool>(1);
        pool->run();
    });
    return *pool;
}

} // namespace litework
} // namespace ov
