#pragma once

// Holds a send stand-in on the thread that calls it until the test releases
// it, so that what is made meanwhile waits in the send queue.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace msgtest {

class SendGate {
public:
    // Blocks the calling thread until released.
    void hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_held; });
    }
    // Returns once a thread is held (or was).
    void waitUntilHolding()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_holding; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Releases from another thread after a while, for a test that blocks meanwhile.
    std::thread releaseAfter(std::chrono::milliseconds delay)
    {
        return std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = true;
    bool m_holding = false;
};

} // namespace msgtest
