#pragma once

#include <condition_variable>
#include <mutex>

// An auto-reset event: a successful wait takes the signal.
class CEvent {
public:
    void Set();
    void Reset();
    // True when signalled within timeoutMs.
    bool Wait(int timeoutMs);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_signalled = false;
};
