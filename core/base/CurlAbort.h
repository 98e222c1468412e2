#pragma once

#include "core/base/CoreExport.h"

#include <mutex>
#include <set>

// Ends the transfers of the clients that carry it, at once and from any
// thread: a transfer waiting for the network is woken, not left until its
// time-out. Stays aborted until Reset; a transfer started meanwhile fails at
// its start.
class ORVANCORE_API CurlAbort {
public:
    CurlAbort() = default;
    CurlAbort(const CurlAbort&) = delete;
    CurlAbort& operator=(const CurlAbort&) = delete;

    void Abort();
    void Reset();
    bool Aborted() const;

    // For CurlHttpClient: a running transfer's multi handle, woken by Abort.
    // Attach is false when already aborted.
    bool Attach(void* multi);
    void Detach(void* multi);

private:
    mutable std::mutex m_mutex;
    bool m_aborted = false;
    std::set<void*> m_multis;
};
