#pragma once

#include "core/cms/CMSClient.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Holds back the organisation-structure request that change notices trigger:
// at most one waits, later ones replace it (merging its organisations), and it
// goes to the worker pool at the end of a random delay of 1 to 300 seconds.
class CMSDelayGetStruct {
public:
    static CMSDelayGetStruct& Instance();
    ~CMSDelayGetStruct();

    void Start();
    void Stop();
    // Takes ownership of the task and its request.
    void Defer(CMSClient::_thread_task* task);
    void ClearPending();
    bool HasPending();

    // Draws each cycle's delay in ms; null restores the random whole seconds.
    void SetDelayDrawer(std::function<int()> draw);

private:
    struct TaskReleaser {
        void operator()(CMSClient::_thread_task* task) const { task->Release(); }
    };
    using TaskPtr = std::unique_ptr<CMSClient::_thread_task, TaskReleaser>;

    CMSDelayGetStruct() = default;
    void Loop();
    bool WaitForFirst();
    int DrawDelay();
    void HandOver();

    std::atomic<bool> m_running{false};
    std::unique_ptr<std::thread> m_thread;
    TaskPtr m_pending;
    std::mutex m_mutex;
    std::function<int()> m_draw;
};
