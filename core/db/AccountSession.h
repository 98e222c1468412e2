#pragma once

#include "core/base/CoreExport.h"

#include <cstdint>
#include <shared_mutex>
#include <string>

// One sign-in of an account, from login to logout or account switch. A task
// started for it holds it and checks it before it writes the result into the
// account's databases or acts through its session: once it ended, the
// databases and the session may be the next account's.
class ORVANCORE_API AccountSession {
public:
    AccountSession(uint32_t uid, uint64_t generation);
    AccountSession(const AccountSession&) = delete;
    AccountSession& operator=(const AccountSession&) = delete;

    uint32_t Uid() const { return m_uid; }
    uint64_t Generation() const { return m_generation; }
    bool Ended() const;
    // Waits for the uses in progress; every later use finds it ended.
    void End();

    // Holds the session open while a result is written; false when it ended
    // (or for none).
    class Use {
    public:
        explicit Use(const AccountSession* session);
        explicit operator bool() const { return m_live; }

    private:
        std::shared_lock<std::shared_mutex> m_lock;
        bool m_live = false;
    };

private:
    const uint32_t m_uid;
    const uint64_t m_generation;
    mutable std::shared_mutex m_mutex;
    bool m_ended = false; // under m_mutex
};
