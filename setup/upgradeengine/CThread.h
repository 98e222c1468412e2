#pragma once

#include <mutex>
#include <thread>

// One worker thread of an owner's member function. State: 0 idle, 1 running,
// 2 stop requested; the function polls State() to notice a stop.
template <typename T> class CThread {
public:
    using Function = int (T::*)(int);

    CThread() = default;
    virtual ~CThread() { Stop(); }
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Nothing when not idle or without owner or function.
    void Start(T* owner, Function function, int argument)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state != 0 || !owner || !function)
            return;
        if (m_thread.joinable())
            m_thread.join(); // the previous run has ended
        m_state = 1;
        m_thread = std::thread([this, owner, function, argument] {
            (owner->*function)(argument);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_state = 0;
        });
    }

    // When running: asks the thread to stop and waits for it, without a limit.
    void Stop()
    {
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_state == 1)
                m_state = 2;
            thread = std::move(m_thread);
        }
        if (thread.joinable())
            thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = 0;
    }

    int State() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }

private:
    mutable std::mutex m_mutex;
    int m_state = 0;
    std::thread m_thread;
};
