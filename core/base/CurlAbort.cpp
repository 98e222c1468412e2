/*
 * Keeps the abort flag and the set of attached multi handles under one mutex, so a transfer either
 * attaches before Abort and is woken by it, or finds the flag set and is refused.
 */
#include "core/base/CurlAbort.h"

#include "common/util/CurlLibrary.h"

void CurlAbort::Abort()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = true;
    // A transfer attached a multi handle: libcurl is loaded.
    for (void* multi : m_multis)
        OHelper::LoadCurl()->multi_wakeup(static_cast<CURLM*>(multi));
}

void CurlAbort::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aborted = false;
}

bool CurlAbort::Aborted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_aborted;
}

bool CurlAbort::Attach(void* multi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_aborted)
        return false;
    m_multis.insert(multi);
    return true;
}

void CurlAbort::Detach(void* multi)
{
    // Once this returns, Abort can no longer reach the handle, so its owner may free it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_multis.erase(multi);
}
