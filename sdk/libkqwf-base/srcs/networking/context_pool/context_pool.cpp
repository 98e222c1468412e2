#include "networking/context_pool/context_pool.h"

#include "base/log/logger.h"

#include <cstdlib>
#include <exception>

namespace kqwf {

namespace {

// Runs the context until it is stopped; a handler's exception is logged and
// the loop goes on, so one faulty handler does not end the process.
void run_context(const std::shared_ptr<net_io_context>& context)
{
    for (;;) {
        try {
            context->run();
            return;
        } catch (const std::exception& error) {
            log::root_logger()->log(log::LV_ERROR, "ContextPool handler threw: %s", error.what());
        } catch (...) {
            log::root_logger()->log(log::LV_ERROR, "%s", "ContextPool handler threw");
        }
    }
}

} // namespace

ContextPool::ContextPool(unsigned count)
{
    m_contexts.reserve(count);
    m_workGuards.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        auto context = std::make_shared<net_io_context>();
        m_workGuards.push_back(asio::make_work_guard(*context));
        m_contexts.push_back(std::move(context));
    }
}

ContextPool::~ContextPool()
{
    m_workGuards.clear();
    m_contexts.clear();
    // An owner that did not join (a process-wide pool at unload) must not end
    // the process here: its threads are left to finish on their own.
    for (auto& thread : m_threads) {
        if (thread->joinable()) {
            thread->detach();
        }
    }
    m_threads.clear();
}

void ContextPool::run()
{
    for (const auto& context : m_contexts) {
        auto thread = std::make_shared<std::thread>([context] { run_context(context); });
        while (!thread->joinable()) {
            log::root_logger()->log(log::LV_DEBUG, "%s", "ContextPool::run() wait thread to be joinable..");
        }
        m_threads.push_back(std::move(thread));
    }
}

void ContextPool::check_not_empty() const
{
    if (m_contexts.empty()) {
        log::root_logger()->log(log::LV_ERROR, "net_io_context& ContextPool::get_one_context() size=0");
        std::abort();
    }
}

net_io_context& ContextPool::get_one_context()
{
    check_not_empty();
    const uint32_t next = ++m_next;
    return *m_contexts[next % uint32_t(m_contexts.size())];
}

net_io_context& ContextPool::get_one_context(bool first)
{
    check_not_empty();
    if (first || m_contexts.size() == 1) {
        return *m_contexts[0];
    }
    const uint32_t next = ++m_next;
    return *m_contexts[1 + next % uint32_t(m_contexts.size() - 1)];
}

void ContextPool::stop()
{
    for (const auto& context : m_contexts) {
        context->stop();
    }
}

void ContextPool::join()
{
    for (const auto& thread : m_threads) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

} // namespace kqwf
