/*
 * Counts the uses in progress and lets End() block until the last one is released.
 */
#include "core/db/AccountSession.h"

AccountSession::AccountSession(uint32_t uid) : m_uid(uid) {}

bool AccountSession::Ended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

void AccountSession::End()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Set before the wait, so no new use can begin and the count can only fall.
    m_ended = true;
    m_released.wait(lock, [this] { return m_uses == 0; });
}

AccountSession::Use::Use(const AccountSession* session)
{
    if (!session)
        return;
    std::lock_guard<std::mutex> lock(session->m_mutex);
    // m_session stays null: the Use reads as false and its destructor does nothing.
    if (session->m_ended)
        return;
    ++session->m_uses;
    m_session = session;
}

AccountSession::Use::~Use()
{
    if (!m_session)
        return;
    // Told under the lock: once End() returns, the session may go.
    std::lock_guard<std::mutex> lock(m_session->m_mutex);
    --m_session->m_uses;
    m_session->m_released.notify_all();
}
