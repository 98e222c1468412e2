#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An auto-reset event: one Set releases one wait (or the next one).
class CEvent {
public:
    void Set();
    void Reset();
    // True when the event was set within the time; the event is then reset.
    bool Wait(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};
