#include "core/db/AccountSession.h"

#include <mutex>

AccountSession::AccountSession(uint32_t uid, uint64_t generation) : m_uid(uid), m_generation(generation) {}

bool AccountSession::Ended() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_ended;
}

void AccountSession::End()
{
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_ended = true;
}

AccountSession::Use::Use(const AccountSession* session)
{
    if (!session)
        return;
    m_lock = std::shared_lock<std::shared_mutex>(session->m_mutex);
    m_live = !session->m_ended;
}
