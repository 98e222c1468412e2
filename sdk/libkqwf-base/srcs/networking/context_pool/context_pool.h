#pragma once

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace kqwf {

using net_io_context = asio::io_context;

// A fixed set of I/O contexts, each run by a thread of its own once started,
// handed out round-robin. Owner's order: construct, run, stop, join, destroy.
class ContextPool {
public:
    explicit ContextPool(unsigned count);
    ~ContextPool();
    ContextPool(const ContextPool&) = delete;
    ContextPool& operator=(const ContextPool&) = delete;

    // Starts one more thread per context.
    void run();
    net_io_context& get_one_context();
    // Context 0 when first is set (or the pool has one context), otherwise
    // round-robin over the others.
    net_io_context& get_one_context(bool first);
    void stop();
    void join();

    std::size_t size() const { return m_contexts.size(); }

private:
    using WorkGuard = asio::executor_work_guard<net_io_context::executor_type>;

    void check_not_empty() const;

    std::vector<std::shared_ptr<std::thread>> m_threads;
    std::vector<std::shared_ptr<net_io_context>> m_contexts;
    std::vector<WorkGuard> m_workGuards;
    std::atomic<uint32_t> m_next{0};
};

} // namespace kqwf
