/*
 * Tracks by local id, under one lock, which outbox works are being stored or posted, so that none
 * is posted twice at once.
 */
#include "core/client/LwOutboxPosts.h"

void LwOutboxPosts::Storing(const std::string& myworkid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace keeps an existing entry, so a work already Posting does not fall back to Storing.
    m_works.emplace(myworkid, State::Storing);
}

bool LwOutboxPosts::StartPost(const std::string& myworkid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown id is entered as Storing, the enum's zero value, so a resent work can start
    // without a Storing call.
    State& state = m_works[myworkid];
    if (state == State::Posting)
        return false;
    state = State::Posting;
    return true;
}

void LwOutboxPosts::Finished(const std::string& myworkid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_works.erase(myworkid);
}

std::set<std::string> LwOutboxPosts::Busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::set<std::string> ids;
    for (const auto& work : m_works)
        ids.insert(work.first);
    return ids;
}
