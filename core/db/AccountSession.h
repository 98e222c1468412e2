#pragma once

#include "core/base/CoreExport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

// One sign-in of an account, from login to logout or account switch. A task
// started for it holds it and checks it before it writes the result into the
// account's databases or acts through its session: once it ended, the
// databases and the session may be the next account's.
class ORVANCORE_API AccountSession {
public:
    explicit AccountSession(uint32_t uid);
    AccountSession(const AccountSession&) = delete;
    AccountSession& operator=(const AccountSession&) = delete;

    uint32_t Uid() const { return m_uid; }
    bool Ended() const;
    // Ends it: every use begun from now on finds it ended (one taken under a
    // use in progress on the same thread too); then waits for the uses in
    // progress, which a holder keeps to a write and its event.
    void End();

    // Holds the session open while a result is written; false when it ended
    // (or for none). Held no longer than the write and the event it tells.
    class ORVANCORE_API Use {
    public:
        explicit Use(const AccountSession* session);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        explicit operator bool() const { return m_session != nullptr; }

    private:
        const AccountSession* m_session = nullptr; // while it holds one
    };

private:
    const uint32_t m_uid;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    mutable int m_uses = 0; // under m_mutex
    bool m_ended = false;   // under m_mutex
};
