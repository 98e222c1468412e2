/*
 * Begin ties a batch to one thread, Pass sorts that thread's announcements into now or later, and
 * End hands back those still owed; one mutex guards the shared state.
 */
#include "core/messaging/UnreadHold.h"

#include <utility>

void UnreadHold::Begin()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_open = true;
    m_thread = std::this_thread::get_id();
}

bool UnreadHold::Pass(const std::string& room_id)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_open || m_thread != std::this_thread::get_id())
        return true;
    // An existing entry is left as it is, so three changes of one room return true, false, false
    // and hold the room once.
    const auto [seen, first] = m_seen.emplace(room_id, false);
    if (first)
        return true;
    if (!seen->second) {
        seen->second = true;
        m_held.push_back(room_id);
    }
    return false;
}

std::vector<std::string> UnreadHold::End()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_open = false;
    m_seen.clear();
    return std::exchange(m_held, {});
}
