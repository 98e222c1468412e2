#pragma once

#include "core/base/ThreadPoolV2.h"
#include "core/base/ThreadTask.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ovtest {

// Waits until every task queued on the shared worker pool so far has ended: one
// marker per worker, each holding its worker until all markers run. False when
// the time ran out; true at once when the pool is stopped.
inline bool DrainPool(int workers = 5)
{
    struct Barrier {
        std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;
        int released = 0;
    };
    class Marker : public ThreadTask {
    public:
        Marker(std::shared_ptr<Barrier> barrier, int workers) : m_barrier(std::move(barrier)), m_workers(workers)
        {}
        bool Run() override
        {
            std::unique_lock<std::mutex> lock(m_barrier->mutex);
            ++m_barrier->arrived;
            m_barrier->changed.notify_all();
            m_barrier->changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(10)),
                                        [this] { return m_barrier->arrived >= m_workers; });
            ++m_barrier->released;
            m_barrier->changed.notify_all();
            return true;
        }
        void Release() override { delete this; }

    private:
        std::shared_ptr<Barrier> m_barrier;
        int m_workers;
    };
    if (ThreadPoolV2::Instance().IsStopped())
        return true;
    auto barrier = std::make_shared<Barrier>();
    for (int i = 0; i < workers; ++i)
        ThreadPoolV2::Instance().AddTask(new Marker(barrier, workers));
    std::unique_lock<std::mutex> lock(barrier->mutex);
    return barrier->changed.wait_for(lock, ovtest::scaled(std::chrono::seconds(20)),
                                     [&] { return barrier->released >= workers; });
}

} // namespace ovtest
