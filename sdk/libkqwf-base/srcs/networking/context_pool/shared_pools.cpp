/*
 * Builds two process-wide pools on first use. The shared one is already running when handed out;
 * the download one has no threads until its user calls run().
 */
#include "networking/context_pool/shared_pools.h"

#include "base/log/logger.h"

#include <exception>
#include <mutex>

namespace kqwf {

namespace {

std::once_flag g_sharedOnce;
std::unique_ptr<ContextPool> g_sharedPool;

} // namespace

unsigned shared_pool_size(unsigned hardware_concurrency)
{
    return hardware_concurrency == 0 ? 1 : 2 * hardware_concurrency + 1;
}

ContextPool* shared_io_pool()
{
    // The exception is caught inside the once-call, so a failed creation counts as done: later
    // calls return null without trying again.
    std::call_once(g_sharedOnce, [] {
        try {
            auto pool = std::make_unique<ContextPool>(shared_pool_size(std::thread::hardware_concurrency()));
            pool->run();
            g_sharedPool = std::move(pool);
        } catch (const std::exception& error) {
            log::root_logger()->log(log::LV_ERROR, "shared I/O pool not created: %s", error.what());
        }
    });
    return g_sharedPool.get();
}

ContextPool& download_pool()
{
    static ContextPool pool(1);
    return pool;
}

} // namespace kqwf
