/*
 * An event that resets itself: a Set is remembered until a Wait consumes it or Reset clears it.
 */
#include "setup/ovupd/CloseEvent.h"

void CloseEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    m_cv.notify_one();
}

void CloseEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool CloseEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, timeout, [this] { return m_set; }))
        return false;
    // Cleared under the lock, so one Set ends one Wait.
    m_set = false;
    return true;
}
