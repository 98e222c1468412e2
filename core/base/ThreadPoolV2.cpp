#include "core/base/ThreadPoolV2.h"

#include "core/base/LogWriter.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/base/ThreadTask.h"

#include <string>

namespace {

constexpr int kDefaultThreads = 5;
constexpr int kMaxThreads = 50;

} // namespace

ThreadPoolV2& ThreadPoolV2::Instance()
{
    static ThreadPoolV2* pool = new ThreadPoolV2(kDefaultThreads);
    return *pool;
}

ThreadPoolV2::ThreadPoolV2(int threadCount)
{
    if (threadCount < 1 || threadCount > kMaxThreads)
        throw "";
    m_workers.reserve(threadCount);
    for (int i = 0; i < threadCount; ++i)
        m_workers.push_back(std::make_shared<std::thread>(&ThreadPoolV2::WorkerLoop, this));
}

ThreadPoolV2::~ThreadPoolV2()
{
    Stop();
    Join();
}

void ThreadPoolV2::AddTask(ThreadTask* task)
{
    if (!task)
        return;
    // Should the control block fail to allocate, shared_ptr releases the task.
    TaskPtr owner(task, [](ThreadTask* t) { t->Release(); });
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        // Checked under the lock that Join's clearing takes: a task is either
        // queued before the queue is cleared or refused here.
        if (!IsStopped()) {
            m_queue.push_back(std::move(owner));
            m_queued.fetch_add(1);
            std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
            m_wakeUp.notify_one();
            return;
        }
    }
    // A refused task is released here, outside the lock.
}

void ThreadPoolV2::Stop()
{
    m_stop.store(1);
    std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
    m_wakeUp.notify_all();
}

void ThreadPoolV2::Join()
{
    for (auto& worker : m_workers) {
        if (worker->joinable())
            worker->join();
    }
    ClearTasks();
}

void ThreadPoolV2::ClearTasks()
{
    std::deque<TaskPtr> dropped;
    {
        std::lock_guard<std::mutex> queueLock(m_queueMutex);
        dropped.swap(m_queue);
        m_queued.store(0);
    }
    // Released here, outside the lock, so a task's Release may add work.
}

bool ThreadPoolV2::IsStopped() const
{
    return m_stop.load() != 0;
}

ThreadPoolV2::TaskPtr ThreadPoolV2::TakeTask()
{
    std::lock_guard<std::mutex> queueLock(m_queueMutex);
    if (m_queue.empty())
        return nullptr;
    TaskPtr task = std::move(m_queue.front());
    m_queue.pop_front();
    m_queued.fetch_sub(1);
    return task;
}

void ThreadPoolV2::WorkerLoop()
{
    while (!IsStopped()) {
        if (TaskPtr task = TakeTask()) {
            try {
                task->Run();
            } catch (const ModuleDBFatalError& error) {
                // The damaged store has been set aside and restored; the next task uses it.
                LogWriter::WriteError(std::string("Pool task dropped, store failed: ") + error.what());
            }
            continue;
        }
        // An idle worker sleeps until there is work: the count is raised before
        // AddTask takes the wake-up mutex to signal, so no signal is missed.
        std::unique_lock<std::mutex> wakeLock(m_wakeMutex);
        m_wakeUp.wait(wakeLock, [this] { return IsStopped() || m_queued.load() > 0; });
    }
}
