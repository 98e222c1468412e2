#pragma once

#include "core/base/CoreExport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ThreadTask;

// Fixed set of worker threads over one first-in-first-out task queue.
class ORVANCORE_API ThreadPoolV2 {
public:
    // The process-wide pool with 5 workers, made on first use and never destroyed.
    static ThreadPoolV2& Instance();

    // threadCount must lie in 1..50; otherwise throws an empty C string.
    explicit ThreadPoolV2(int threadCount);
    // Stops and joins the workers if the owner has not.
    ~ThreadPoolV2();
    ThreadPoolV2(const ThreadPoolV2&) = delete;
    ThreadPoolV2& operator=(const ThreadPoolV2&) = delete;

    // Takes ownership; a null task is ignored, a task added while stopping is
    // released without running.
    void AddTask(ThreadTask* task);
    void Stop();
    // Waits for the workers to end, then releases queued tasks unrun.
    void Join();
    void ClearTasks();
    bool IsStopped() const;

private:
    using TaskPtr = std::shared_ptr<ThreadTask>;

    void WorkerLoop();
    TaskPtr TakeTask();

    std::vector<std::shared_ptr<std::thread>> m_workers;
    std::deque<TaskPtr> m_queue;
    // The queue's length, read by idle workers under the wake-up mutex.
    std::atomic<int64_t> m_queued{0};
    std::mutex m_queueMutex;
    std::condition_variable m_wakeUp;
    std::mutex m_wakeMutex;
    std::atomic<int32_t> m_stop{0};
};
