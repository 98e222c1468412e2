/*
 * Runs at most one timer thread, which shuts the link down unless destruction or shutDownNow wakes
 * it first; the flags under m_mutex settle the race, so shutdown is called at most once.
 */
#include "core/filetransfer/P2PLinkWatch.h"

namespace p2pfile {

P2PLinkWatch::P2PLinkWatch(P2PLink& link, std::chrono::milliseconds grace) : m_link(link), m_grace(grace) {}

P2PLinkWatch::~P2PLinkWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        m_changed.notify_all();
    }
    // Joined with the mutex released, because the timer thread needs it to wake and return.
    if (m_timer.joinable())
        m_timer.join();
}

void P2PLinkWatch::cancelled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ending || m_shut || m_timer.joinable())
        return;
    m_timer = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changed.wait_for(lock, m_grace, [this] { return m_ending || m_shut; }))
            return;
        m_link.shutdown();
        m_shut = true;
    });
}

void P2PLinkWatch::shutDownNow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ending || m_shut)
        return;
    m_link.shutdown();
    m_shut = true;
    m_changed.notify_all();
}

} // namespace p2pfile
